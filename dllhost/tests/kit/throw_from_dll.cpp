// The C++ part of a fake DLL: an exception that nothing inside the DLL catches.

#include <stdexcept>

extern "C" void fake_throw(void) { throw std::runtime_error("thrown by a fake DLL"); }
