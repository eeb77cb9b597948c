/*
 * Turns a failed world tile into a notice for the user, but just when the file name parses as a
 * tile name, so a stray file with an unrelated name yields nothing.
 */
#include "tarvelo/formats/world/unreadable_world_tile.h"

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/world/world_tile_name.h"

namespace tarvelo::formats {

std::string UnreadableWorldTile::text() const { return "world tile " + file + " cannot be read: " + reason; }

std::optional<UnreadableWorldTile> unreadable_world_tile(const core::VirtualPath& file,
                                                         const WorldTile& tile) {
  if (tile.error.empty() || !parse_world_tile_name(file.file_name())) return std::nullopt;
  return UnreadableWorldTile{std::string(file.file_name()), tile.error};
}

}  // namespace tarvelo::formats
