#pragma once
// Ground heights of a route's terrain tiles for the forest and transfer builders: each tile read
// once per sampler, samples and points beyond a tile's edge taken from its neighbours.

#include <tarvelo/core/vfs.h>
#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/world/terrain_tile.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>

namespace tarvelo::renderer {

struct TerrainGrid {
  double spacing = 0;    // metres between samples
  uint32_t samples = 0;  // per side
};

class TerrainSampler {
 public:
  TerrainSampler(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath terrain_folder);

  // The tile, read on first use; null when it is missing, broken or has fewer than 2 samples.
  const formats::TerrainTile* tile(int tile_x, int tile_z);
  // A sample's height; rows and columns outside 0 … n − 1 step into the neighbouring tiles
  // (rows grow southwards, columns eastwards).
  std::optional<float> sample(int tile_x, int tile_z, int64_t row, int64_t column);
  // The height of the terrain triangles at a point in metres from the tile's centre.
  std::optional<float> height_at(int tile_x, int tile_z, double x, double z);
  std::optional<TerrainGrid> grid(int tile_x, int tile_z);

 private:
  std::shared_ptr<const core::Vfs> vfs_;
  core::VirtualPath terrain_folder_;
  std::map<std::pair<int, int>, std::optional<formats::TerrainTile>> tiles_;
};

}  // namespace tarvelo::renderer
