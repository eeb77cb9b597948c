/*
 * Turns file bytes into a block tree and fetches blocks, joined values and positions from it. In
 * the fetching functions a missing block or too few values gives an empty result, not an error
 * message.
 */
#include "tarvelo/formats/text/text_block_lookup.h"

#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::formats {

std::optional<std::string> read_text_blocks(std::string_view bytes, std::string& error, TextBlock& root) {
  std::optional<std::string> text = read_text_utf8(bytes, &error);
  if (!text) return std::nullopt;
  std::string too_deep;
  // A failure without a message means that the text left no block in the tree, so a message is
  // supplied here.
  if (!parse_text_blocks(*text, root, &too_deep)) {
    error = too_deep.empty() ? "nothing to read" : too_deep;
    return std::nullopt;
  }
  return text;
}

// Looks at the top level and then one level below it, no deeper; a top-level match wins even if a
// nested one comes earlier.
const TextBlock* find_file_block(const TextBlock& root, std::string_view name) {
  if (const TextBlock* top = root.find_child(name)) return top;
  for (const TextBlock& top : root.children) {
    if (const TextBlock* inner = top.find_child(name)) return inner;
  }
  return nullptr;
}

std::string block_text(const TextBlock* block) {
  std::string text;
  if (!block) return text;
  for (size_t i = 0; i < block->values.size(); ++i) {
    if (i > 0) text += ' ';
    text += block->values[i];
  }
  return text;
}

std::optional<RoutePosition> read_route_position(const TextBlock* block) {
  if (!block || block->values.size() < 5) return std::nullopt;
  RoutePosition p;
  p.tile_x = c_strtol32(block->values[0]);
  p.tile_z = c_strtol32(block->values[1]);
  p.x = block->number(2, 0);
  p.y = block->number(3, 0);
  p.z = block->number(4, 0);
  return p;
}

}  // namespace tarvelo::formats
