#pragma once
// The test hook over the updater: one request a line of input, one answer a line of output.

#include <istream>
#include <ostream>
#include <string>

namespace tarvelo::tools {

// Answers every line of `in`; returns the exit code.
int run_update_probe(std::istream& in, std::ostream& out);

// One request's answer, without its line end.
std::string answer_update_request(const std::string& line);

}  // namespace tarvelo::tools
