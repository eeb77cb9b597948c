/*
 * Loads a terrain tile through a Vfs by wrapping it in a reader callback for the general loader,
 * which asks for files by bare name.
 */
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/terrain_tile.h"

namespace tarvelo::formats {

TerrainTile load_terrain_tile(const core::Vfs& vfs, const core::VirtualPath& terrain_folder, int32_t tile_x,
                              int32_t tile_z) {
  // The callback holds references to vfs and terrain_folder, so it must not outlive this call.
  const TerrainFileReader reader = [&](const std::string& name) -> std::optional<std::string> {
    const std::optional<core::VirtualPath> path = terrain_folder.join(name);
    // A name that climbs above the content root is not ours to read.
    if (!path || path->above_root) return std::nullopt;
    return vfs.read(*path);
  };
  return load_terrain_tile(reader, tile_x, tile_z);
}

TerrainTile read_terrain_tile(const core::Vfs& vfs, const core::VirtualPath& terrain_folder, int tile_x,
                              int tile_z) {
  return load_terrain_tile(vfs, terrain_folder, tile_x, tile_z);
}

}  // namespace tarvelo::formats
