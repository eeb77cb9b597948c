#pragma once
// The value rules of the activity reader over a block tree.

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/formats/text/text_blocks.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::formats::activity_values {

// The first child with the name has at least one value.
bool has_values(const TextBlock* block);
std::string text(const TextBlock& parent, std::string_view key);
std::int32_t int_value(const TextBlock& parent, std::string_view key, std::int32_t fallback);
std::uint32_t uint_value(const TextBlock* block, std::size_t index = 0);
bool flag(const TextBlock& parent, std::string_view key);
std::optional<std::int32_t> clock(const TextBlock& parent, std::string_view key);
std::optional<RoutePosition> place(const TextBlock* block);

}  // namespace tarvelo::formats::activity_values
