// tarvelo-dllhost32: the 32-bit process that runs the RTS locomotive DLLs of a consist.

#include <string>
#include <vector>

#include <tarvelo/dllhost/host/host_main.h>
#include <tarvelo/dllhost/host/host_text.h>

int main(int argc, char** argv) {
  std::vector<std::u16string> arguments;
  for (int i = 0; i < argc; ++i) arguments.push_back(tarvelo::dllhost::utf8_to_wide(argv[i]));
  return tarvelo::dllhost::main(arguments);
}
