/*
 * Looks for exactly --help or -h at any position; "--help=x" does not count.
 */
#include "tarvelo/core/help_request.h"

#include <algorithm>

namespace tarvelo::core {

bool asks_for_help(const std::vector<std::string>& args) {
  return std::any_of(args.begin(), args.end(),
                     [](const std::string& a) { return a == "--help" || a == "-h"; });
}

}  // namespace tarvelo::core
