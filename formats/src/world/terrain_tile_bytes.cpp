/*
 * Loads a tile and its raw height bytes through a caller-supplied reader, or through one built on
 * a Vfs folder. The terrain file must be parsed first, because it can name the height buffer and
 * gives the sample count that buffer must cover.
 */
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/terrain_tile.h"

namespace tarvelo::formats {

TerrainTile load_terrain_tile_bytes(const TerrainFileReader& read_file, int32_t tile_x, int32_t tile_z,
                                    std::string& height_bytes) {
  height_bytes.clear();
  const std::string name = terrain_tile_name(tile_x, tile_z);
  const std::optional<std::string> file = read_file(name + ".t");
  if (!file) {
    TerrainTile tile;
    tile.tile_x = tile_x;
    tile.tile_z = tile_z;
    tile.error = "No terrain tile " + name + ".t";
    return tile;
  }
  std::string height_buffer;
  TerrainTile tile = parse_terrain_file(*file, tile_x, tile_z, height_buffer);
  if (!tile.error.empty()) return tile;
  std::optional<std::string> heights = read_file(height_buffer);
  const size_t count = size_t(tile.sample_count) * tile.sample_count;
  // Two bytes per sample: a count of 257 needs 66049 samples, or 132098 bytes. Longer buffers are
  // accepted.
  if (!heights || heights->size() / 2 < count) {
    tile.error = "Terrain height buffer " + height_buffer + " is missing or truncated.";
    return tile;
  }
  height_bytes = std::move(*heights);
  // Squared in 64 bits, since a grid of 65536 would wrap to 0 in 32. The height bytes are already
  // handed over here, so this error comes with usable heights.
  if (uint64_t(tile.patch_grid) * tile.patch_grid != tile.patches.size()) {
    tile.error = "Terrain patch count does not match the patch grid.";
  }
  return tile;
}

TerrainTile read_terrain_tile_bytes(const core::Vfs& vfs, const core::VirtualPath& terrain_folder,
                                    int32_t tile_x, int32_t tile_z, std::string& height_bytes) {
  const TerrainFileReader reader = [&](const std::string& name) -> std::optional<std::string> {
    const std::optional<core::VirtualPath> path = terrain_folder.join(name);
    // A name that climbs above the content root is not ours to read.
    if (!path || path->above_root) return std::nullopt;
    return vfs.read(*path);
  };
  return load_terrain_tile_bytes(reader, tile_x, tile_z, height_bytes);
}

}  // namespace tarvelo::formats
