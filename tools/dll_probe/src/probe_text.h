#pragma once
// A request's fields, the answer's numbers and texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools::dll_probe {

// Split at blanks, tabs and carriage returns.
std::vector<std::string_view> split_fields(std::string_view line);
std::optional<std::uint64_t> read_u64(std::string_view field);
std::optional<std::int64_t> read_i64(std::string_view field);
std::optional<double> read_number(std::string_view field);
// "%.3f"
std::string fixed3(double value);
// Trailing line ends dropped, inner ones written as " | ".
std::string one_line(std::string_view text);
// Each line of a text, without its line end; no empty last line.
std::vector<std::string> text_lines(std::string_view text);

}  // namespace tarvelo::tools::dll_probe
