// The train view's ground under a point, from the route's terrain tiles read on demand.
#include <cmath>

#include "core/train_model.h"
#include "ground/train_ground.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/viewer/train/ground/terrain_sample.h"

namespace tarvelo::viewer {

namespace {
constexpr double kTileSize = 2048.0;
}  // namespace

std::optional<float> TrainGround::terrain_height(const TrainModel& model, const glm::vec3& point) const {
  const formats::RoutePosition& origin = model.route.origin();
  // Summed in double, because a float holding a route-wide coordinate would lose the fine part of
  // the position.
  const double x = origin.tile_x * kTileSize + origin.x + point.x;
  const double z = origin.tile_z * kTileSize + origin.z + point.z;
  const std::optional<std::int32_t> tx = terrain_tile_index(x);
  const std::optional<std::int32_t> tz = terrain_tile_index(z);
  if (!tx || !tz) return std::nullopt;
  // The entry goes in as null before the read, so a tile that turns out unusable is remembered and
  // not read again on later calls.
  auto [entry, added] = terrain_cache_.try_emplace({*tx, *tz});
  if (added && model.route.vfs()) {
    const core::VirtualPath folder = model.route.folder().join("TILES").value_or(model.route.folder());
    auto tile = std::make_shared<formats::TerrainTile>(
        formats::read_terrain_tile(*model.route.vfs(), folder, *tx, *tz));
    if (usable_terrain_tile(*tile)) entry->second = std::move(tile);
  }
  if (!entry->second) return std::nullopt;
  // Tiles are centred on multiples of the tile size, so the offsets passed run from -1024 to 1024
  // around the tile's middle.
  const float height = terrain_tile_height(*entry->second, x - *tx * kTileSize, z - *tz * kTileSize);
  // Sample heights are absolute; taking off the origin's y makes the result local, like the point
  // passed in.
  return static_cast<float>(height - origin.y);
}

}  // namespace tarvelo::viewer
