#pragma once
// A request's fields and the answer's numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::tools::train_probe {

// Split at blanks, tabs and carriage returns.
std::vector<std::string_view> split_fields(std::string_view line);
std::optional<std::uint64_t> read_u64(std::string_view field);
std::optional<std::uint32_t> read_u32(std::string_view field);
std::optional<double> read_number(std::string_view field);
// "%.3f"
std::string fixed3(double value);

}  // namespace tarvelo::tools::train_probe
