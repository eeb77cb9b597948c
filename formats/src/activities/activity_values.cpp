/*
 * Turns the raw text values of a block tree into typed activity fields. Lookups by key take the
 * first child with that name, and each reader has its own answer for a missing or empty block, so
 * choosing a reader also chooses the default.
 */
#include "activity_values.h"

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats::activity_values {

bool has_values(const TextBlock* block) { return block && !block->values.empty(); }

std::string text(const TextBlock& parent, std::string_view key) { return parent.child_text(key); }

std::int32_t int_value(const TextBlock& parent, std::string_view key, std::int32_t fallback) {
  const TextBlock* block = parent.find_child(key);
  // The fallback covers a missing or empty block only; text that is present goes to the number
  // parser whatever it holds.
  if (!has_values(block)) return fallback;
  return c_strtol32(block->values.front());
}

std::uint32_t uint_value(const TextBlock* block, std::size_t index) {
  if (!block || index >= block->values.size()) return 0;
  return c_strtoul32(block->values[index]);
}

bool flag(const TextBlock& parent, std::string_view key) {
  const TextBlock* block = parent.find_child(key);
  if (!block) return false;
  // A bare key counts as set; with a value, only one that parses to 0 clears it.
  if (block->values.empty()) return true;
  return c_strtol32(block->values.front()) != 0;
}

std::optional<std::int32_t> clock(const TextBlock& parent, std::string_view key) {
  const TextBlock* block = parent.find_child(key);
  if (!block) return std::nullopt;
  return parse_clock_time(parent.child_text(key));
}

std::optional<RoutePosition> place(const TextBlock* block) {
  // Five values are needed, tile x and z before x, y and z; fewer give no position at all.
  if (!block || block->values.size() < 5) return std::nullopt;
  RoutePosition p;
  p.tile_x = saturate_to_i32(block->number(0, 0));
  p.tile_z = saturate_to_i32(block->number(1, 0));
  p.x = block->number(2, 0);
  p.y = block->number(3, 0);
  p.z = block->number(4, 0);
  return p;
}

}  // namespace tarvelo::formats::activity_values
