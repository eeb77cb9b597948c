// The sample grid of a terrain tile runs along x by columns and against z by rows.
#include "tarvelo/viewer/train/ground/terrain_sample.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarvelo/formats/world/terrain_tile.h"

namespace tarvelo::viewer {

namespace {
constexpr double kTileSize = 2048.0;
}  // namespace

// Half a tile is added because tiles are centred on their index: 1023 falls in tile 0, 1024 in
// tile 1 and -1025 in tile -1.
std::optional<std::int32_t> terrain_tile_index(double world) {
  if (!std::isfinite(world)) return std::nullopt;
  const double tile = std::floor((world + kTileSize / 2) / kTileSize);
  // Checked while still a double, since casting a value outside the integer's range is undefined.
  if (tile < std::numeric_limits<std::int32_t>::min() || tile > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(tile);
}

bool usable_terrain_tile(const formats::TerrainTile& tile) {
  // Widened to 64 bits so that n * n cannot wrap and let a short height array through.
  const std::uint64_t n = tile.sample_count;
  return tile.error.empty() && n >= 2 && std::isfinite(tile.sample_size) && tile.sample_size > 0 &&
         tile.heights.size() >= n * n;
}

float terrain_tile_height(const formats::TerrainTile& tile, double x, double z) {
  const std::uint32_t n = tile.sample_count;
  const double d = tile.sample_size;
  const double last = static_cast<double>(n - 1);
  // With 256 samples 8 apart, x = 0 gives column 128, while x = 1020 gives 255.5 and is held at
  // 255, the last sample. Row 0 lies at the largest z.
  double gx = std::clamp((x + d * n / 2) / d, 0.0, last);
  double gz = std::clamp((d * n / 2 - z) / d, 0.0, last);
  if (!std::isfinite(gx)) gx = 0;  // never a NaN into the cell index
  if (!std::isfinite(gz)) gz = 0;
  // Capped at n - 2 so the neighbour at +1 exists; on the last sample the fraction becomes 1
  // instead. This needs n of at least 2, which usable_terrain_tile checks.
  const std::uint32_t cx = std::min(static_cast<std::uint32_t>(std::floor(gx)), n - 2);
  const std::uint32_t cz = std::min(static_cast<std::uint32_t>(std::floor(gz)), n - 2);
  const double fx = gx - cx;
  const double fz = gz - cz;
  const auto h = [&](std::uint32_t row, std::uint32_t column) {
    return static_cast<double>(tile.heights[static_cast<std::size_t>(row) * n + column]) * tile.sample_scale +
           tile.sample_floor;
  };
  const double near_row = h(cz, cx) * (1 - fx) + h(cz, cx + 1) * fx;
  const double far_row = h(cz + 1, cx) * (1 - fx) + h(cz + 1, cx + 1) * fx;
  return static_cast<float>(far_row * fz + near_row * (1 - fz));
}

}  // namespace tarvelo::viewer
