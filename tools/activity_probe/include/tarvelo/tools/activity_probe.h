#pragma once
// The activity probe: an activity runtime over a world whose answers the requests set, each
// world call written as a "world ..." line, and its windows drawn headless on request.

#include <iosfwd>
#include <string>
#include <vector>

namespace tarvelo::tools {

// Exit code: 0 at the end of the input, 1 when the file cannot be read or parsed, 2 for usage.
int run_activity_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                       std::ostream& err);

}  // namespace tarvelo::tools
