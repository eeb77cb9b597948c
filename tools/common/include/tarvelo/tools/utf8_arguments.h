#pragma once
// The command line as UTF-8 texts, program name first. Where the platform keeps a wide command
// line it is converted; on Linux argv is UTF-8 already and is taken as it is.

#include <string>
#include <vector>

namespace tarvelo::tools {

std::vector<std::string> utf8_arguments(int argc, char** argv);

// Lets the console show UTF-8 output; a terminal on Linux does already.
void use_utf8_console();

}  // namespace tarvelo::tools
