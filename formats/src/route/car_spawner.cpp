/*
 * Reads a route's carspawn.dat into a list of cars with their shape, size, speed and sound.
 * load_carspawn finds and reads the file, and parse_carspawn turns the bytes into text blocks and
 * keeps the top-level items that have at least one value. Numbers that are absent or not positive
 * leave the defaults of the item record in place.
 */
#include "tarvelo/formats/route/car_spawner.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/text_blocks.h"
#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats {
namespace {

// Value i of the block when it is a positive number, else the field's default. A value that is
// not a number (NaN included) also takes the default.
float positive_or(const TextBlock* block, std::size_t index, float fallback) {
  if (!block) return fallback;
  const double v = block->number(index, 0);
  return v > 0 ? narrow_to_float(v) : fallback;
}

CarSpawnerItem read_item(const TextBlock& block) {
  CarSpawnerItem item;
  // Needs at least one value in the block; parse_carspawn checks this before the call.
  item.shape = block.values[0];
  item.length = positive_or(&block, 1, item.length);
  item.spread = positive_or(block.find_child("carspread"), 0, item.spread);
  const TextBlock* acceleration = block.find_child("caracceleration");
  // The two accelerations fall back separately: "2 -1" sets the first to 2 and leaves the second
  // at its default.
  item.acceleration[0] = positive_or(acceleration, 0, item.acceleration[0]);
  item.acceleration[1] = positive_or(acceleration, 1, item.acceleration[1]);
  item.max_velocity = positive_or(block.find_child("carmaxvelocity"), 0, item.max_velocity);
  item.sound_file = block.child_text("carsoundfile");
  return item;
}

}  // namespace

CarSpawnerList parse_carspawn(std::string_view bytes) {
  CarSpawnerList list;
  const std::optional<std::string> text = read_text_utf8(bytes, &list.error);
  if (!text) return list;
  TextBlock root;
  parse_text_blocks(*text, root);
  for (const TextBlock& block : root.children) {
    if (block.name == "carspawneritem" && !block.values.empty()) list.items.push_back(read_item(block));
  }
  return list;
}

CarSpawnerList load_carspawn(const core::Vfs& vfs, const core::VirtualPath& route_folder) {
  const std::optional<core::VirtualPath> path = route_folder.join("carspawn.dat");
  if (!path) return {};
  const std::optional<std::string> bytes = vfs.read(*path);
  // A file that can't be read gives a default list with no message from here, whereas a failure to
  // decode the text is passed on through list.error.
  if (!bytes) return {};
  return parse_carspawn(*bytes);
}

}  // namespace tarvelo::formats
