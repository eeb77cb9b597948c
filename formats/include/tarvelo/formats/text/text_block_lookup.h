#pragma once
// Small steps that text readers built on the block tree share: reading a file into blocks,
// finding its main block, and reading a block's values as a name or a position.

#include <optional>
#include <string>
#include <string_view>

#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/text/text_blocks.h"

namespace tarvelo::formats {

// Converts the bytes to UTF-8 and parses them under root. On failure returns nothing with the
// conversion's message, or "nothing to read" when the text holds no block, in error.
std::optional<std::string> read_text_blocks(std::string_view bytes, std::string& error, TextBlock& root);

// The first top-level block of that name, else the first of that name one level down.
const TextBlock* find_file_block(const TextBlock& root, std::string_view name);

// The block's values joined with single spaces; empty for null or a block without values.
std::string block_text(const TextBlock* block);

// Tile x, tile z, x, y, z from a block of at least five values.
std::optional<RoutePosition> read_route_position(const TextBlock* block);

}  // namespace tarvelo::formats
