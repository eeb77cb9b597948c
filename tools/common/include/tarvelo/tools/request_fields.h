#pragma once
// The line protocols of the test hooks: a request's fields and the answers' numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools {

// Split at blanks, tabs and carriage returns.
std::vector<std::string_view> split_fields(std::string_view line);
// The whole field as a decimal number; none for anything else.
std::optional<std::uint64_t> read_u64(std::string_view field);
// "%.3f"
std::string fixed3(double value);
// A text on one answer line: trailing line ends dropped, inner ones written as " | ".
std::string one_line(std::string_view text);

}  // namespace tarvelo::tools
