// tarvelo-ace: ACE textures to PNG and back, and the desktop registration of both.
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "tarvelo/ace_tool/ace_tool_cli.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::error_code ec;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
  return tarvelo::tools::run_ace_tool(std::move(arguments), ec ? std::filesystem::path(argv[0]) : program,
                                      std::cin, std::cout);
}
