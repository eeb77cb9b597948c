/*
 * Turns the values of parsed activity text blocks into numbers, train ids, locations and button
 * lists, giving a usable result where the text is missing or malformed. The number readers all
 * rest on block_number, which accepts a null block, so the result of find_child can be passed on
 * unchecked. Nothing here keeps state between calls.
 */
#include "tarvelo/viewer/panels/activity_blocks.h"

#include <cmath>

#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::viewer {

double block_number(const formats::TextBlock* block, std::size_t index, double fallback) {
  if (!block || index >= block->values.size()) return fallback;
  std::size_t used = 0;
  const double value = formats::c_strtod(block->values[index], &used);
  // Nothing consumed means the text does not start with a number, which is different from a
  // written 0.
  return used == 0 ? fallback : value;
}

std::int32_t block_integer(const formats::TextBlock* block, std::size_t index, std::int32_t fallback) {
  const double value = block_number(block, index, fallback);
  // The check comes before the saturation because NaN has no integer to clamp to.
  return std::isnan(value) ? fallback : formats::saturate_to_i32(value);
}

double child_number(const formats::TextBlock& block, std::string_view name, double fallback) {
  return block_number(block.find_child(name), 0, fallback);
}

ActivityTrainId block_train_id(const formats::TextBlock& block, ActivityTrainId fallback) {
  const formats::TextBlock* id = block.find_child("trainid");
  if (!id || id->values.size() < 2) return fallback;
  const double service = block_number(id, 0, 0), train = block_number(id, 1, 0);
  // One negative or NaN half rejects the whole id, so "-1 3" gives the fallback.
  if (service < 0 || train < 0 || std::isnan(service) || std::isnan(train)) return fallback;
  return activity_train(formats::saturate_to_u32(service), formats::saturate_to_u32(train));
}

std::optional<ActivityLocation> read_activity_location(const formats::TextBlock* block) {
  if (!block || block->values.size() < 5) return std::nullopt;
  // An unreadable or NaN coordinate counts as 0; only a block with fewer than five values yields
  // no location.
  const auto number = [&](std::size_t i) {
    const double v = block_number(block, i, 0);
    return std::isnan(v) ? 0.0 : v;
  };
  ActivityLocation at;
  at.tile_x = block_integer(block, 0, 0);
  at.tile_z = block_integer(block, 1, 0);
  at.x = number(2);
  at.y = number(3);
  at.z = number(4);
  return at;
}

std::vector<std::string> message_buttons(std::string_view text) {
  const std::string lower = formats::lower_copy(text);
  if (lower == "mb_okcancel") return {"ID_OK", "ID_CANCEL"};
  if (lower == "mb_yesno") return {"ID_YES", "ID_NO"};
  if (lower == "mb_yesnocancel") return {"ID_YES", "ID_NO", "ID_CANCEL"};
  // An unknown or empty style still gets one button.
  return {"ID_OK"};
}

}  // namespace tarvelo::viewer
