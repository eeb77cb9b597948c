#pragma once
// The one decision and wording of a world tile that cannot be read, so that the simulator and the
// checkers name it alike, however each gathers its tiles.

#include "tarvelo/formats/world/world_tile.h"

#include <optional>
#include <string>

namespace tarvelo::core {
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

// A tile whose objects are lost because its file could not be read.
struct UnreadableWorldTile {
  std::string file;    // the file's name, such as w+000001-000002.w
  std::string reason;  // the reader's message
  // "world tile <file> cannot be read: <reason>"
  std::string text() const;
  bool operator==(const UnreadableWorldTile&) const = default;
};

// Set when the file, named as a tile, gave the tile an error: a compressed or binary tile, a
// damaged body, a file that cannot be read at all. A file whose name is no tile name is no tile.
std::optional<UnreadableWorldTile> unreadable_world_tile(const core::VirtualPath& file,
                                                         const WorldTile& tile);

}  // namespace tarvelo::formats
