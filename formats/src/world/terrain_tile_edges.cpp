/*
 * Extracts the first row and first column of a tile's height grid, either from a loaded tile or
 * straight from the files. Both routes return the same grid settings, and any error gives a result
 * holding nothing but the message.
 */
#include "tarvelo/core/little_endian.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/terrain_tile.h"

namespace tarvelo::formats {
namespace {

TerrainTileEdges failed(std::string error) {
  TerrainTileEdges edges;
  edges.error = std::move(error);
  return edges;
}

void take_grid(const TerrainTile& tile, TerrainTileEdges& edges) {
  edges.sample_count = tile.sample_count;
  edges.sample_floor = tile.sample_floor;
  edges.sample_scale = tile.sample_scale;
}

}  // namespace

TerrainTileEdges terrain_tile_edges(const TerrainTile& tile) {
  if (!tile.error.empty()) return failed(tile.error);
  const size_t n = tile.sample_count;
  // Guards the indexing below, whose furthest read is (n - 1) * n.
  if (n == 0 || tile.heights.size() < n * n) return failed("Terrain tile has no valid sample grid.");
  TerrainTileEdges edges;
  take_grid(tile, edges);
  edges.north.assign(tile.heights.begin(), tile.heights.begin() + std::ptrdiff_t(n));
  edges.west.resize(n);
  // Samples are stored row by row, so the first column is one sample every n. north[0] and west[0]
  // are the same corner.
  for (size_t r = 0; r < n; ++r) edges.west[r] = tile.heights[r * n];
  return edges;
}

// The same steps and errors as load_terrain_tile, but only two lines of the height buffer are
// converted and no height grid is kept.
TerrainTileEdges load_terrain_tile_edges(const TerrainFileReader& read_file, int32_t tile_x, int32_t tile_z) {
  const std::string name = terrain_tile_name(tile_x, tile_z);
  const std::optional<std::string> file = read_file(name + ".t");
  if (!file) return failed("No terrain tile " + name + ".t");
  std::string height_buffer;
  const TerrainTile tile = parse_terrain_file(*file, tile_x, tile_z, height_buffer);
  if (!tile.error.empty()) return failed(tile.error);
  const std::optional<std::string> bytes = read_file(height_buffer);
  const size_t n = tile.sample_count;
  // n is at most 4096 after a successful parse, so n * n cannot overflow.
  if (!bytes || bytes->size() / 2 < n * n)
    return failed("Terrain height buffer " + height_buffer + " is missing or truncated.");
  // Checked before any edge is taken, so a mismatch returns no samples, whereas load_terrain_tile
  // still fills its heights.
  if (uint64_t(tile.patch_grid) * tile.patch_grid != tile.patches.size())
    return failed("Terrain patch count does not match the patch grid.");
  TerrainTileEdges edges;
  take_grid(tile, edges);
  edges.north.resize(n);
  edges.west.resize(n);
  const char* data = bytes->data();
  for (size_t c = 0; c < n; ++c) edges.north[c] = core::load_le16(data + 2 * c);
  // The offset is in bytes: with n = 257, row 2 starts at 2 * 2 * 257 = 1028.
  for (size_t r = 0; r < n; ++r) edges.west[r] = core::load_le16(data + 2 * r * n);
  return edges;
}

TerrainTileEdges read_terrain_tile_edges(const core::Vfs& vfs, const core::VirtualPath& terrain_folder,
                                         int32_t tile_x, int32_t tile_z) {
  const TerrainFileReader reader = [&](const std::string& name) -> std::optional<std::string> {
    const std::optional<core::VirtualPath> path = terrain_folder.join(name);
    // A refused path looks like a missing file to the loader, which then reports its usual error.
    if (!path || path->above_root) return std::nullopt;
    return vfs.read(*path);
  };
  return load_terrain_tile_edges(reader, tile_x, tile_z);
}

}  // namespace tarvelo::formats
