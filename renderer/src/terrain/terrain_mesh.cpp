#include "tarvelo/renderer/terrain/terrain_mesh.h"

#include "tarvelo/core/vfs.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarvelo::renderer {

namespace {

bool usable(const formats::TerrainTile* t, uint32_t n) {
  return t && t->error.empty() && t->sample_count != 0 && t->sample_count == n &&
         t->heights.size() >= size_t(n) * n;
}

float sample(const formats::TerrainTile& t, int64_t r, int64_t c) {
  return float(t.heights[size_t(r) * t.sample_count + size_t(c)]) * t.sample_scale + t.sample_floor;
}

// Heights for rows and columns −1 … n + 1, so that every vertex and its normal read the grid.
class PaddedHeights {
 public:
  PaddedHeights(const TileHeights& heights, const formats::TerrainTile& own)
      : side_(int64_t(own.sample_count) + 3), values_(size_t(side_ * side_)) {
    const int64_t n = own.sample_count;
    for (int64_t r = -1; r <= n + 1; ++r) {
      float* row = &values_[size_t((r + 1) * side_ + 1)];
      if (r >= 0 && r < n) {  // the tile's own samples need none of the edge rules
        const uint16_t* raw = own.heights.data() + size_t(r) * size_t(n);
        for (int64_t c = 0; c < n; ++c) row[c] = float(raw[c]) * own.sample_scale + own.sample_floor;
        for (int64_t c : {int64_t(-1), n, n + 1}) row[c] = heights.height_at(r, c);
        continue;
      }
      for (int64_t c = -1; c <= n + 1; ++c) row[c] = heights.height_at(r, c);
    }
  }
  float at(int64_t r, int64_t c) const { return values_[size_t((r + 1) * side_ + c + 1)]; }

 private:
  int64_t side_;
  std::vector<float> values_;
};

struct Grid {
  uint32_t n = 0;  // samples per side
  uint32_t p = 0;  // patches per side
  uint32_t s = 0;  // samples per patch side
  float e = 0;     // metres between samples
  float h = 0;     // half the tile's width
};

// The cells of a patch of (s + 1)² vertices from base, diagonals alternating over the tile.
void index_cells(std::vector<uint32_t>& out, uint32_t base, const Grid& g, uint32_t i, uint32_t j) {
  const uint32_t w = g.s + 1;
  const size_t at = out.size();
  out.resize(at + size_t(6) * g.s * g.s);
  uint32_t* o = out.data() + at;
  for (uint32_t t = 0; t < g.s; ++t)
    for (uint32_t k = 0; k < g.s; ++k, o += 6) {
      const uint32_t a = base + t * w + k, b = a + w, c = a + 1, d = b + 1;
      const bool even = (i * g.s + t) % 2 == (j * g.s + k) % 2;
      o[0] = a;
      o[1] = b;
      o[2] = even ? d : c;
      o[3] = even ? a : c;
      o[4] = even ? d : b;
      o[5] = even ? c : d;
    }
}

std::string texture_slot(const formats::TerrainTile& tile, uint32_t shader, size_t slot) {
  if (shader >= tile.shaders.size()) return {};
  const std::vector<std::string>& textures = tile.shaders[shader].textures;
  return slot < textures.size() ? textures[slot] : std::string();
}

void build_patch(TerrainTileMesh& mesh, const formats::TerrainTile& tile, const PaddedHeights& H,
                 const Grid& g, uint32_t i, uint32_t j) {
  const formats::TerrainPatch& source = tile.patches[size_t(i) * g.p + j];
  const uint32_t base = uint32_t(mesh.vertices.size());
  const uint32_t first_index = uint32_t(mesh.indices.size());
  glm::vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
  const float inverse_two_e = 1 / (2 * g.e);
  const auto& uv = source.uv;
  mesh.vertices.resize(base + size_t(g.s + 1) * (g.s + 1));
  TerrainVertex* v = mesh.vertices.data() + base;
  for (uint32_t t = 0; t <= g.s; ++t)
    for (uint32_t k = 0; k <= g.s; ++k, ++v) {
      const int64_t r = int64_t(i) * g.s + t, c = int64_t(j) * g.s + k;
      v->position = {float(c) * g.e - g.h, H.at(r, c), g.h - float(r) * g.e};
      const float gx = -(H.at(r, c + 1) - H.at(r, c - 1)) * inverse_two_e;
      const float gz = (H.at(r + 1, c) - H.at(r - 1, c)) * inverse_two_e;
      v->normal = glm::vec3(gx, 1.0f, gz) / std::sqrt(gx * gx + 1.0f + gz * gz);
      v->uv = {uv[0] + float(k) * uv[2] + float(t) * uv[3], uv[1] + float(k) * uv[4] + float(t) * uv[5]};
      low = glm::min(low, v->position);
      high = glm::max(high, v->position);
    }
  index_cells(mesh.indices, base, g, i, j);
  TerrainPatch patch;
  patch.first_index = first_index;
  patch.index_count = 6 * g.s * g.s;
  patch.centre = (low + high) * 0.5f;
  patch.radius = glm::length(high - patch.centre);
  patch.base_texture = texture_slot(tile, source.shader_index, 0);
  patch.micro_texture = texture_slot(tile, source.shader_index, 1);
  mesh.patches.push_back(std::move(patch));
}

void build_water(TerrainTileMesh& mesh, const formats::TerrainTile& tile, const PaddedHeights& H,
                 const Grid& g, uint32_t i, uint32_t j) {
  const std::array<float, 4> levels = tile.water_levels.value_or(std::array<float, 4>{0, 0, 0, 0});
  const float q = 2 * g.h / float(g.p);
  const float x0 = float(j) * q - g.h, z0 = g.h - float(i) * q;
  const float fi = float(i), fj = float(j);
  const WaterVertex corners[4] = {
      {{x0, water_level(levels, fj, fi), z0}, {x0, z0}, {0, 0}},
      {{x0 + q, water_level(levels, fj + 1, fi), z0}, {x0, z0}, {1, 0}},
      {{x0 + q, water_level(levels, fj + 1, fi + 1), z0 - q}, {x0, z0}, {1, 1}},
      {{x0, water_level(levels, fj, fi + 1), z0 - q}, {x0, z0}, {0, 1}},
  };
  for (int corner : {0, 1, 2, 0, 2, 3}) mesh.water_vertices.push_back(corners[corner]);

  const size_t first = mesh.surface_vertices.size();
  bool wet = false;
  const float s = float(g.s);
  for (uint32_t t = 0; t <= g.s; ++t)
    for (uint32_t k = 0; k <= g.s; ++k) {
      const int64_t r = int64_t(i) * g.s + t, c = int64_t(j) * g.s + k;
      const float level = water_level(levels, fj + float(k) / s, fi + float(t) / s);
      const float depth = level - H.at(r, c);
      wet = wet || depth > 0;
      mesh.surface_vertices.push_back({{float(c) * g.e - g.h, level, g.h - float(r) * g.e}, depth});
    }
  if (!wet) {
    mesh.surface_vertices.resize(first);
    return;
  }
  index_cells(mesh.surface_indices, uint32_t(first), g, i, j);
}

}  // namespace

TileHeights::TileHeights(const formats::TerrainTile& own, const formats::TerrainTile* east,
                         const formats::TerrainTile* south, const formats::TerrainTile* south_east)
    : own_(own) {
  const uint32_t n = own.sample_count;
  east_ = usable(east, n) ? east : nullptr;
  south_ = usable(south, n) ? south : nullptr;
  south_east_ = usable(south_east, n) ? south_east : nullptr;
}

float TileHeights::height_at(int64_t r, int64_t c) const {
  const int64_t n = own_.sample_count;
  r = std::max<int64_t>(r, 0);
  c = std::max<int64_t>(c, 0);
  if (r < n && c < n) return sample(own_, r, c);
  if (r < n && east_) return sample(*east_, r, 0);
  if (r >= n && c < n && south_) return sample(*south_, 0, c);
  if (r >= n && c >= n && south_east_) return sample(*south_east_, 0, 0);
  return sample(own_, std::min(r, n - 1), std::min(c, n - 1));
}

float water_level(const std::array<float, 4>& w, float a, float b) {
  const float along_south = w[2] + (w[2] - w[3]) * a / 16;
  const float along_north = w[0] + (w[0] - w[1]) * a / 16;
  return along_south + (along_south - along_north) * b / 16;
}

TerrainTileMesh build_terrain_tile_mesh(const formats::TerrainTile& tile, const formats::TerrainTile* east,
                                        const formats::TerrainTile* south,
                                        const formats::TerrainTile* south_east) {
  TerrainTileMesh mesh;
  mesh.tile_x = tile.tile_x;
  mesh.tile_z = tile.tile_z;
  if (!tile.error.empty()) {
    mesh.error = tile.error;
    return mesh;
  }
  Grid g;
  g.n = tile.sample_count;
  g.p = tile.patch_grid;
  if (g.p == 0 || g.n % g.p != 0) {
    mesh.error = patch_grid_error;
    return mesh;
  }
  // The reader guarantees both; a tile that breaks them is not drawn rather than read past its end.
  if (tile.heights.size() < size_t(g.n) * g.n || tile.patches.size() < size_t(g.p) * g.p) {
    mesh.error = "Terrain tile has no valid sample grid.";
    return mesh;
  }
  g.s = g.n / g.p;
  g.e = tile.sample_size;
  g.h = float(g.n) * g.e / 2;

  const TileHeights heights(tile, east, south, south_east);
  const PaddedHeights H(heights, tile);
  const size_t patch_vertices = size_t(g.s + 1) * (g.s + 1);
  mesh.vertices.reserve(patch_vertices * g.p * g.p);
  mesh.indices.reserve(size_t(6) * g.s * g.s * g.p * g.p);
  mesh.patches.reserve(size_t(g.p) * g.p);
  for (uint32_t i = 0; i < g.p; ++i)
    for (uint32_t j = 0; j < g.p; ++j) build_patch(mesh, tile, H, g, i, j);
  for (uint32_t i = 0; i < g.p; ++i)
    for (uint32_t j = 0; j < g.p; ++j)
      if (tile.patches[size_t(i) * g.p + j].flags & 0xC0u) build_water(mesh, tile, H, g, i, j);
  return mesh;
}

TerrainTileMesh build_terrain_tile_mesh(const std::shared_ptr<const core::Vfs>& vfs,
                                        const core::VirtualPath& tiles_folder, int32_t x, int32_t z) {
  const formats::TerrainTile tile = formats::read_terrain_tile(*vfs, tiles_folder, x, z);
  TerrainTileMesh mesh;
  if (!tile.error.empty() || tile.patch_grid == 0 || tile.sample_count % tile.patch_grid != 0) {
    mesh = build_terrain_tile_mesh(tile, nullptr, nullptr, nullptr);
  } else {
    // Neighbours beyond the 32-bit tile range do not exist.
    const bool has_east = x < std::numeric_limits<int32_t>::max();
    const bool has_south = z > std::numeric_limits<int32_t>::min();
    formats::TerrainTile east, south, south_east;
    if (has_east) east = formats::read_terrain_tile(*vfs, tiles_folder, x + 1, z);
    if (has_south) south = formats::read_terrain_tile(*vfs, tiles_folder, x, z - 1);
    if (has_east && has_south) south_east = formats::read_terrain_tile(*vfs, tiles_folder, x + 1, z - 1);
    mesh = build_terrain_tile_mesh(tile, has_east ? &east : nullptr, has_south ? &south : nullptr,
                                   has_east && has_south ? &south_east : nullptr);
  }
  mesh.tile_x = x;
  mesh.tile_z = z;
  return mesh;
}

}  // namespace tarvelo::renderer
