#pragma once
// A request's fields, the answer's numbers and texts.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/tools/request_fields.h"

namespace tarvelo::tools::dll_probe {

using tools::fixed3;
using tools::one_line;
using tools::read_u64;
using tools::split_fields;
std::optional<std::int64_t> read_i64(std::string_view field);
std::optional<double> read_number(std::string_view field);
// Each line of a text, without its line end; no empty last line.
std::vector<std::string> text_lines(std::string_view text);

}  // namespace tarvelo::tools::dll_probe
