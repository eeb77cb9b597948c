#pragma once
// A request's fields and the answer's numbers.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/tools/request_fields.h"

namespace tarvelo::tools::train_probe {

using tools::fixed3;
using tools::read_u64;
using tools::split_fields;
std::optional<std::uint32_t> read_u32(std::string_view field);
std::optional<double> read_number(std::string_view field);

}  // namespace tarvelo::tools::train_probe
