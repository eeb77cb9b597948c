#pragma once
// Numbers, trains, places and buttons as an activity's trigger and outcome blocks give them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/viewer/scenes/interfaces/activity_world.h"

namespace tarvelo::viewer {

// Value `index` as strtod reads its start; `fallback` when the block or value is missing or
// nothing converts.
double block_number(const formats::TextBlock* block, std::size_t index, double fallback);

// A number cut to an integer and clamped to 32 bits; NaN gives the fallback.
std::int32_t block_integer(const formats::TextBlock* block, std::size_t index, std::int32_t fallback);

// The first value of the child `name` as a number (`block_number` of the child).
double child_number(const formats::TextBlock& block, std::string_view name, double fallback);

// The block's `trainid ( SERVICE TRAIN )`; the fallback when it is missing, short, negative or NaN.
ActivityTrainId block_train_id(const formats::TextBlock& block, ActivityTrainId fallback);

// Five values: tile x, tile z, x, y, z; nothing for no block or fewer values.
std::optional<ActivityLocation> read_activity_location(const formats::TextBlock* block);

// "mb_okcancel", "mb_yesno", "mb_yesnocancel" in any case; "ID_OK" alone for anything else.
std::vector<std::string> message_buttons(std::string_view text);

inline ActivityTrainId activity_train(std::uint32_t service, std::uint32_t train) {
  return ActivityTrainId(service) | (ActivityTrainId(train) << 32);
}
inline std::uint32_t service_of(ActivityTrainId id) { return std::uint32_t(id); }
inline std::uint32_t train_of(ActivityTrainId id) { return std::uint32_t(id >> 32); }

}  // namespace tarvelo::viewer
