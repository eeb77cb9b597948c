#pragma once
// Locale-independent reading of integers from content and configuration text.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelo::core {

// Like the standard decimal conversion: leading white space, an optional sign, digits, and
// anything after the digits ignored. Nothing without leading digits or outside 32 bits.
std::optional<std::int32_t> parse_leading_int32(std::string_view text);

}  // namespace tarvelo::core
