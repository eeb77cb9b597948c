#pragma once
// The menu's test hook: one request a line on the input, one answer (one or more lines) each.

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvelo::tools {

// args is {FOLDER}; 2 with a usage line without it.
int run_menu_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace tarvelo::tools
