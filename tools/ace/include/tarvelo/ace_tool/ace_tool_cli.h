#pragma once
// The command line of tarvelo-ace: modes, options, the format question, the summary and exit codes.
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/ace_tool/ace_conversions.h"

namespace tarvelo::tools {

// Runs the tool on its arguments (program name dropped, UTF-8); returns the exit code.
int run_ace_tool(std::vector<std::string> arguments, const std::filesystem::path& program, std::istream& in,
                 std::ostream& out);

bool has_extension(const std::filesystem::path& path, const std::string& extension);
std::vector<std::filesystem::path> collect_files(const std::filesystem::path& path,
                                                 const std::string& extension, bool recursive);
std::optional<FormatChoice> parse_ace_format(const std::string& text);
FormatChoice ask_ace_format(const std::string& name, std::istream& in, std::ostream& out);

// Waits for Enter only when the tool has a terminal window of its own and --no-wait was not given.
void wait_for_enter(std::istream& in, std::ostream& out);
void set_no_wait(bool no_wait);

extern const char* const kAceToolHelp;

}  // namespace tarvelo::tools
