/*
 * Copies argv unchanged, a null entry becoming an empty string, and does nothing to the console.
 */
#include "tarvelo/tools/utf8_arguments.h"

namespace tarvelo::tools {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  std::vector<std::string> out;
  out.reserve(argc > 0 ? size_t(argc) : 0);
  for (int i = 0; i < argc; ++i) out.emplace_back(argv[i] ? argv[i] : "");
  return out;
}

void use_utf8_console() {}

}  // namespace tarvelo::tools
