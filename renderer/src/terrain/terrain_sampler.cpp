#include "tarvelo/renderer/terrain/terrain_sampler.h"

#include <cmath>
#include <limits>

namespace tarvelo::renderer {

namespace {

int64_t floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// A tile number moved by a step, or nothing when it leaves the 32-bit range.
std::optional<int> moved(int tile, int64_t step) {
  const int64_t to = int64_t(tile) + step;
  if (to < std::numeric_limits<int>::min() || to > std::numeric_limits<int>::max()) return std::nullopt;
  return int(to);
}

// floor(v) as an integer, or nothing when v is not finite or out of range.
std::optional<int64_t> floor_int(double v) {
  const double f = std::floor(v);
  if (!std::isfinite(f) || std::fabs(f) > 9.0e15) return std::nullopt;
  return int64_t(f);
}

}  // namespace

TerrainSampler::TerrainSampler(std::shared_ptr<const core::Vfs> vfs, core::VirtualPath terrain_folder)
    : vfs_(std::move(vfs)), terrain_folder_(std::move(terrain_folder)) {}

const formats::TerrainTile* TerrainSampler::tile(int tile_x, int tile_z) {
  auto [it, inserted] = tiles_.try_emplace({tile_x, tile_z});
  if (inserted && vfs_) {
    formats::TerrainTile read = formats::read_terrain_tile(*vfs_, terrain_folder_, tile_x, tile_z);
    const uint64_t n = read.sample_count;
    // A grid without spacing would put every sample in one place and loop the lookups.
    if (read.error.empty() && n >= 2 && read.heights.size() >= n * n && std::isfinite(read.sample_size) &&
        read.sample_size > 0)
      it->second = std::move(read);
  }
  return it->second ? &*it->second : nullptr;
}

std::optional<float> TerrainSampler::sample(int tile_x, int tile_z, int64_t row, int64_t column) {
  const formats::TerrainTile* named = tile(tile_x, tile_z);
  if (!named) return std::nullopt;
  const int64_t n = named->sample_count;
  const int64_t east = floor_div(column, n), south = floor_div(row, n);
  const std::optional<int> x = moved(tile_x, east), z = moved(tile_z, -south);
  if (!x || !z) return std::nullopt;
  const formats::TerrainTile* reached = (east == 0 && south == 0) ? named : tile(*x, *z);
  // A neighbour with another grid size cannot be indexed the same way.
  if (!reached || int64_t(reached->sample_count) != n) return std::nullopt;
  const int64_t r = row - south * n, c = column - east * n;
  return float(reached->heights[size_t(r * n + c)]) * reached->sample_scale + reached->sample_floor;
}

std::optional<float> TerrainSampler::height_at(int tile_x, int tile_z, double x, double z) {
  const formats::TerrainTile* named = tile(tile_x, tile_z);
  if (!named) return std::nullopt;
  const double s = named->sample_size;
  const double h = double(named->sample_count) * s / 2;
  const std::optional<int64_t> mx = floor_int((h + x) / (2 * h)), mz = floor_int((h + z) / (2 * h));
  if (!mx || !mz) return std::nullopt;
  if (*mx != 0 || *mz != 0) {
    const std::optional<int> to_x = moved(tile_x, *mx), to_z = moved(tile_z, *mz);
    if (!to_x || !to_z) return std::nullopt;
    const double nx = x - 2 * h * double(*mx), nz = z - 2 * h * double(*mz);
    // Rounding can leave the point just outside the next tile; the tile's own samples then
    // still reach it through sample(), so no further step is taken.
    const formats::TerrainTile* next = tile(*to_x, *to_z);
    if (!next) return std::nullopt;
    tile_x = *to_x;
    tile_z = *to_z;
    x = nx;
    z = nz;
  }
  const double c = (h + x) / s, r = (h - z) / s;
  const std::optional<int64_t> c0 = floor_int(c), r0 = floor_int(r);
  if (!c0 || !r0) return std::nullopt;
  const float fx = float(c - double(*c0)), fz = float(r - double(*r0));
  const std::optional<float> s00 = sample(tile_x, tile_z, *r0, *c0),
                             s01 = sample(tile_x, tile_z, *r0, *c0 + 1),
                             s10 = sample(tile_x, tile_z, *r0 + 1, *c0),
                             s11 = sample(tile_x, tile_z, *r0 + 1, *c0 + 1);
  if (!s00 || !s01 || !s10 || !s11) return std::nullopt;
  const float h00 = *s00, h01 = *s01, h10 = *s10, h11 = *s11;
  const bool same_parity = ((*c0 % 2) + 2) % 2 == ((*r0 % 2) + 2) % 2;
  if (same_parity) {
    if (fx >= fz) return h00 + (h01 - h00) * fx + (h11 - h01) * fz;
    return h00 + (h10 - h00) * fz + (h11 - h10) * fx;
  }
  if (fx + fz <= 1) return h00 + (h01 - h00) * fx + (h10 - h00) * fz;
  return h11 + (h10 - h11) * (1 - fx) + (h01 - h11) * (1 - fz);
}

std::optional<TerrainGrid> TerrainSampler::grid(int tile_x, int tile_z) {
  const formats::TerrainTile* named = tile(tile_x, tile_z);
  if (!named) return std::nullopt;
  return TerrainGrid{double(named->sample_size), named->sample_count};
}

}  // namespace tarvelo::renderer
