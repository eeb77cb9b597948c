#pragma once
// "--help" and "-h" are never a root, a route, a file or an option's value: a command line that
// holds one is a wrong command line, which each tool answers with its usage text and exit code.

#include <string>
#include <vector>

namespace tarvelo::core {

// The arguments without the program name.
bool asks_for_help(const std::vector<std::string>& args);

}  // namespace tarvelo::core
