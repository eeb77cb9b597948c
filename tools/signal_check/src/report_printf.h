#pragma once
// The reports are built from printf formats; this writes one formatted piece to a stream.

#include <iosfwd>

namespace tarvelo::tools {

void print_to(std::ostream& out, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace tarvelo::tools
