#include "tarvelo/renderer/terrain/terrain_mesh.h"

#include "tarvelo/core/vfs.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace tarvelo::renderer {

namespace {

bool usable(const formats::TerrainTile* t, uint32_t n) {
  return t && t->error.empty() && t->sample_count != 0 && t->sample_count == n &&
         t->heights.size() >= size_t(n) * n;
}

float sample(const formats::TerrainTile& t, int64_t r, int64_t c) {
  return float(t.heights[size_t(r) * t.sample_count + size_t(c)]) * t.sample_scale + t.sample_floor;
}

bool usable(const formats::TerrainTileEdges* t, uint32_t n) {
  return t && t->error.empty() && t->sample_count != 0 && t->sample_count == n && t->north.size() == n &&
         t->west.size() == n;
}

float sample(const formats::TerrainTileEdges& t, uint16_t raw) {
  return float(raw) * t.sample_scale + t.sample_floor;
}

// float(raw) * scale + floor, eight at a time where the processor has the vectors for it.
void convert_heights(float* out, const uint16_t* raw, int64_t count, float scale, float floor) {
  int64_t c = 0;
#if defined(__SSE2__)
  const __m128 s = _mm_set1_ps(scale), f = _mm_set1_ps(floor);
  const __m128i zero = _mm_setzero_si128();
  for (; c + 8 <= count; c += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + c));
    const __m128 low = _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero));
    const __m128 high = _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero));
    _mm_storeu_ps(out + c, _mm_add_ps(_mm_mul_ps(low, s), f));
    _mm_storeu_ps(out + c + 4, _mm_add_ps(_mm_mul_ps(high, s), f));
  }
#endif
  for (; c < count; ++c) out[c] = float(raw[c]) * scale + floor;
}

// The neighbours' edges a tile's mesh reaches into; an unusable one counts as missing.
struct NeighbourEdges {
  const formats::TerrainTileEdges* east = nullptr;
  const formats::TerrainTileEdges* south = nullptr;
  const formats::TerrainTileEdges* south_east = nullptr;

  NeighbourEdges(uint32_t n, const formats::TerrainTileEdges* e, const formats::TerrainTileEdges* s,
                 const formats::TerrainTileEdges* se)
      : east(usable(e, n) ? e : nullptr),
        south(usable(s, n) ? s : nullptr),
        south_east(usable(se, n) ? se : nullptr) {}

  // The rules of TileHeights::height_at.
  float height_at(const formats::TerrainTile& own, int64_t r, int64_t c) const {
    const int64_t n = own.sample_count;
    r = std::max<int64_t>(r, 0);
    c = std::max<int64_t>(c, 0);
    if (r < n && c < n) return sample(own, r, c);
    if (r < n && east) return sample(*east, east->west[size_t(r)]);
    if (r >= n && c < n && south) return sample(*south, south->north[size_t(c)]);
    if (r >= n && c >= n && south_east) return sample(*south_east, south_east->north[0]);
    return sample(own, std::min(r, n - 1), std::min(c, n - 1));
  }
};

// Heights for rows and columns −1 … n + 1, so that every vertex and its normal read the grid.
class PaddedHeights {
 public:
  void fill(const NeighbourEdges& heights, const formats::TerrainTile& own) {
    const int64_t n = own.sample_count;
    side_ = n + 3;
    values_.resize(size_t(side_ * side_));
    for (int64_t r = -1; r <= n + 1; ++r) {
      float* row = &values_[size_t((r + 1) * side_ + 1)];
      if (r >= 0 && r < n) {  // the tile's own samples need none of the edge rules
        const uint16_t* raw = own.heights.data() + size_t(r) * size_t(n);
        convert_heights(row, raw, n, own.sample_scale, own.sample_floor);
        for (int64_t c : {int64_t(-1), n, n + 1}) row[c] = heights.height_at(own, r, c);
        continue;
      }
      for (int64_t c = -1; c <= n + 1; ++c) row[c] = heights.height_at(own, r, c);
    }
  }
  float at(int64_t r, int64_t c) const { return values_[size_t((r + 1) * side_ + c + 1)]; }
  // The row r from column −1 on.
  const float* row(int64_t r) const { return &values_[size_t((r + 1) * side_)]; }
  int64_t side() const { return side_; }

 private:
  int64_t side_ = 0;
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
void index_cells(uint32_t* o, uint32_t base, const Grid& g, uint32_t i, uint32_t j) {
  const uint32_t w = g.s + 1;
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

void index_cells(std::vector<uint32_t>& out, uint32_t base, const Grid& g, uint32_t i, uint32_t j) {
  const size_t at = out.size();
  out.resize(at + size_t(6) * g.s * g.s);
  index_cells(out.data() + at, base, g, i, j);
}

void assign_texture_slot(std::string& out, const formats::TerrainTile& tile, uint32_t shader, size_t slot) {
  if (shader >= tile.shaders.size()) {
    out.clear();
    return;
  }
  const std::vector<std::string>& textures = tile.shaders[shader].textures;
  if (slot < textures.size())
    out = textures[slot];
  else
    out.clear();
}

// Patches differ in their cells' indices only by their first vertex and by which diagonal the
// tile's alternation starts them on, so each patch copies one of (at most) four patterns.
class CellPatterns {
 public:
  void fill(const Grid& g) {
    const size_t count = size_t(6) * g.s * g.s;
    for (uint32_t pi = 0; pi < 2; ++pi)
      for (uint32_t pj = 0; pj < 2; ++pj) {
        std::vector<uint32_t>& pattern = patterns_[pi * 2 + pj];
        pattern.resize(count);
        index_cells(pattern.data(), 0, g, pi, pj);
      }
  }
  const std::vector<uint32_t>& of(const Grid& g, uint32_t i, uint32_t j) const {
    return patterns_[((i * g.s) % 2) * 2 + (j * g.s) % 2];
  }

 private:
  std::array<std::vector<uint32_t>, 4> patterns_;
};

// The normals of a row of vertices from the central differences of the rows north and south
// and the columns either side; four at a time where the processor has the vectors for it, with
// the same operations in the same order as one at a time, so the results are the same.
class RowNormals {
 public:
  void fill(const float* north, const float* here, const float* south, uint32_t count, float inverse_two_e) {
    x_.resize(count);
    y_.resize(count);
    z_.resize(count);
    uint32_t k = 0;
#if defined(__SSE2__)
    const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128 inverse = _mm_set1_ps(inverse_two_e), one = _mm_set1_ps(1.0f);
    for (; k + 4 <= count; k += 4) {
      const __m128 difference = _mm_sub_ps(_mm_loadu_ps(here + k + 1), _mm_loadu_ps(here + k - 1));
      const __m128 gx = _mm_mul_ps(_mm_xor_ps(difference, _mm_castsi128_ps(sign)), inverse);
      const __m128 gz = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(south + k), _mm_loadu_ps(north + k)), inverse);
      const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(gx, gx), one), _mm_mul_ps(gz, gz)));
      _mm_storeu_ps(&x_[k], _mm_div_ps(gx, length));
      _mm_storeu_ps(&y_[k], _mm_div_ps(one, length));
      _mm_storeu_ps(&z_[k], _mm_div_ps(gz, length));
    }
#endif
    for (; k < count; ++k) {
      const float gx = -(here[int64_t(k) + 1] - here[int64_t(k) - 1]) * inverse_two_e;
      const float gz = (south[k] - north[k]) * inverse_two_e;
      const float length = std::sqrt(gx * gx + 1.0f + gz * gz);
      x_[k] = gx / length;
      y_[k] = 1.0f / length;
      z_[k] = gz / length;
    }
  }
  glm::vec3 at(uint32_t k) const { return {x_[k], y_[k], z_[k]}; }
  const float* x() const { return x_.data(); }
  const float* y() const { return y_.data(); }
  const float* z() const { return z_.data(); }

 private:
  std::vector<float> x_, y_, z_;
};

// Four at a time where the processor has the vectors for it.
void offset_copy(uint32_t* out, const uint32_t* in, uint32_t count, uint32_t offset) {
  uint32_t n = 0;
#if defined(__SSE2__)
  const __m128i add = _mm_set1_epi32(int32_t(offset));
  for (; n + 4 <= count; n += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + n));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + n), _mm_add_epi32(v, add));
  }
#endif
  for (; n < count; ++n) out[n] = in[n] + offset;
}

void build_patch(TerrainTileMesh& mesh, const formats::TerrainTile& tile, const PaddedHeights& H,
                 const CellPatterns& cells, RowNormals* scratch, const Grid& g, uint32_t i, uint32_t j) {
  const formats::TerrainPatch& source = tile.patches[size_t(i) * g.p + j];
  const size_t patch_index = size_t(i) * g.p + j;
  const uint32_t w = g.s + 1;
  const uint32_t base = uint32_t(patch_index * w * w);
  const uint32_t index_count = 6 * g.s * g.s;
  const uint32_t first_index = uint32_t(patch_index * index_count);
  const float inverse_two_e = 1 / (2 * g.e);
  const auto& uv = source.uv;
  float low_y = std::numeric_limits<float>::max(), high_y = std::numeric_limits<float>::lowest();
  TerrainVertex* v = mesh.vertices.data() + base;
  RowNormals& normals = *scratch;
  const int64_t side = H.side();
  for (uint32_t t = 0; t <= g.s; ++t) {
    const int64_t r = int64_t(i) * g.s + t;
    const float z = g.h - float(r) * g.e;
    const float* north = H.row(r - 1) + 1;  // column 0 of row r − 1
    const float* here = north + side;
    const float* south = here + side;
    const int64_t c0 = int64_t(j) * g.s;
    for (uint32_t k = 0; k <= g.s; ++k) {
      const float y = here[c0 + k];
      low_y = std::min(low_y, y);
      high_y = std::max(high_y, y);
    }
    uint32_t k = 0;
    const float tu = float(t) * uv[3], tv = float(t) * uv[5];
#if defined(__SSE2__)
    // Four vertices from eight vectors of their fields, turned into two stores each.
    const __m128 e = _mm_set1_ps(g.e), h = _mm_set1_ps(g.h), zz = _mm_set1_ps(z);
    const __m128 u0 = _mm_set1_ps(uv[0]), u2 = _mm_set1_ps(uv[2]), ut = _mm_set1_ps(tu);
    const __m128 v1 = _mm_set1_ps(uv[1]), v4 = _mm_set1_ps(uv[4]), vt = _mm_set1_ps(tv);
    const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
    const __m128 inverse = _mm_set1_ps(inverse_two_e), one = _mm_set1_ps(1.0f);
    for (; k + 4 <= g.s + 1; k += 4, v += 4) {
      // The normal as RowNormals gives it, kept in registers.
      const float* hk = here + c0 + k;
      const __m128 difference = _mm_sub_ps(_mm_loadu_ps(hk + 1), _mm_loadu_ps(hk - 1));
      const __m128 gx = _mm_mul_ps(_mm_xor_ps(difference, _mm_castsi128_ps(sign)), inverse);
      const __m128 gz =
          _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(south + c0 + k), _mm_loadu_ps(north + c0 + k)), inverse);
      const __m128 length = _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(gx, gx), one), _mm_mul_ps(gz, gz)));
      const __m128 fk =
          _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(int32_t(k)), _mm_setr_epi32(0, 1, 2, 3)));
      const __m128 fc =
          _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(int32_t(c0 + k)), _mm_setr_epi32(0, 1, 2, 3)));
      __m128 a0 = _mm_sub_ps(_mm_mul_ps(fc, e), h), a1 = _mm_loadu_ps(here + c0 + k), a2 = zz,
             a3 = _mm_div_ps(gx, length);
      __m128 b0 = _mm_div_ps(one, length), b1 = _mm_div_ps(gz, length),
             b2 = _mm_add_ps(_mm_add_ps(u0, _mm_mul_ps(fk, u2)), ut),
             b3 = _mm_add_ps(_mm_add_ps(v1, _mm_mul_ps(fk, v4)), vt);
      _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
      _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
      float* out = reinterpret_cast<float*>(v);
      _mm_storeu_ps(out + 0, a0);
      _mm_storeu_ps(out + 4, b0);
      _mm_storeu_ps(out + 8, a1);
      _mm_storeu_ps(out + 12, b1);
      _mm_storeu_ps(out + 16, a2);
      _mm_storeu_ps(out + 20, b2);
      _mm_storeu_ps(out + 24, a3);
      _mm_storeu_ps(out + 28, b3);
    }
#endif
    if (k <= g.s) normals.fill(north + c0 + k, here + c0 + k, south + c0 + k, g.s + 1 - k, inverse_two_e);
    for (const uint32_t first = k; k <= g.s; ++k, ++v) {
      const int64_t c = c0 + k;
      v->position = {float(c) * g.e - g.h, here[c], z};
      v->normal = normals.at(k - first);
      v->uv = {uv[0] + float(k) * uv[2] + tu, uv[1] + float(k) * uv[4] + tv};
    }
  }
  // x grows with the column and z falls with the row, so their bounds are the patch's corners.
  const int64_t r0 = int64_t(i) * g.s, c0 = int64_t(j) * g.s;
  const glm::vec3 low(float(c0) * g.e - g.h, low_y, g.h - float(r0 + g.s) * g.e);
  const glm::vec3 high(float(c0 + g.s) * g.e - g.h, high_y, g.h - float(r0) * g.e);
  offset_copy(mesh.indices.data() + first_index, cells.of(g, i, j).data(), index_count, base);
  TerrainPatch& patch = mesh.patches[patch_index];
  patch.first_index = first_index;
  patch.index_count = index_count;
  patch.centre = (low + high) * 0.5f;
  patch.radius = glm::length(high - patch.centre);
  assign_texture_slot(patch.base_texture, tile, source.shader_index, 0);
  assign_texture_slot(patch.micro_texture, tile, source.shader_index, 1);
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

struct TerrainMeshBuilder::Impl {
  PaddedHeights heights;
  CellPatterns cells;
  RowNormals normals;
  // Edges of tiles read before, for the tiles beside them: each tile's edges serve the three
  // tiles north and west of it. Good for one file system, folder and index generation.
  // Held weakly, so that a file system made later at the same address is not taken for this one.
  std::weak_ptr<const core::Vfs> edges_vfs;
  std::string edges_folder;
  uint64_t edges_generation = 0;
  std::map<std::pair<int32_t, int32_t>, formats::TerrainTileEdges> edges;
  formats::TerrainTileEdges scratch[3];

  void build(const formats::TerrainTile& tile, const formats::TerrainTileEdges* east,
             const formats::TerrainTileEdges* south, const formats::TerrainTileEdges* south_east,
             TerrainTileMesh& mesh);
  void keep_edges_of(const std::shared_ptr<const core::Vfs>& vfs, const core::VirtualPath& folder);
  const formats::TerrainTileEdges& edges_of(const core::Vfs& vfs, const core::VirtualPath& folder, int32_t x,
                                            int32_t z);
};

TerrainMeshBuilder::TerrainMeshBuilder() : impl_(std::make_unique<Impl>()) {}
TerrainMeshBuilder::~TerrainMeshBuilder() = default;
TerrainMeshBuilder::TerrainMeshBuilder(TerrainMeshBuilder&&) noexcept = default;
TerrainMeshBuilder& TerrainMeshBuilder::operator=(TerrainMeshBuilder&&) noexcept = default;

namespace {

void fail(TerrainTileMesh& mesh, std::string error) {
  mesh.vertices.clear();
  mesh.indices.clear();
  mesh.patches.clear();
  mesh.water_vertices.clear();
  mesh.surface_vertices.clear();
  mesh.surface_indices.clear();
  mesh.error = std::move(error);
}

}  // namespace

void TerrainMeshBuilder::Impl::build(const formats::TerrainTile& tile, const formats::TerrainTileEdges* east,
                                     const formats::TerrainTileEdges* south,
                                     const formats::TerrainTileEdges* south_east, TerrainTileMesh& mesh) {
  mesh.tile_x = tile.tile_x;
  mesh.tile_z = tile.tile_z;
  if (!tile.error.empty()) return fail(mesh, tile.error);
  Grid g;
  g.n = tile.sample_count;
  g.p = tile.patch_grid;
  if (g.p == 0 || g.n % g.p != 0) return fail(mesh, patch_grid_error);
  // The reader guarantees both; a tile that breaks them is not drawn rather than read past its end.
  if (tile.heights.size() < size_t(g.n) * g.n || tile.patches.size() < size_t(g.p) * g.p)
    return fail(mesh, "Terrain tile has no valid sample grid.");
  g.s = g.n / g.p;
  g.e = tile.sample_size;
  g.h = float(g.n) * g.e / 2;
  mesh.error.clear();

  heights.fill(NeighbourEdges(tile.sample_count, east, south, south_east), tile);
  cells.fill(g);
  // Sized exactly and written in place: a mesh handed back with the same sizes is not cleared.
  const size_t patches = size_t(g.p) * g.p;
  mesh.vertices.resize(patches * (g.s + 1) * (g.s + 1));
  mesh.indices.resize(patches * 6 * g.s * g.s);
  mesh.patches.resize(patches);
  for (uint32_t i = 0; i < g.p; ++i)
    for (uint32_t j = 0; j < g.p; ++j) build_patch(mesh, tile, heights, cells, &normals, g, i, j);
  mesh.water_vertices.clear();
  mesh.surface_vertices.clear();
  mesh.surface_indices.clear();
  for (uint32_t i = 0; i < g.p; ++i)
    for (uint32_t j = 0; j < g.p; ++j)
      if (tile.patches[size_t(i) * g.p + j].flags & 0xC0u) build_water(mesh, tile, heights, g, i, j);
}

void TerrainMeshBuilder::Impl::keep_edges_of(const std::shared_ptr<const core::Vfs>& vfs,
                                             const core::VirtualPath& folder) {
  // A changed file publishes a new index, so edges read under an older one may be stale.
  const uint64_t generation = vfs->snapshot()->generation;
  const bool same_vfs = !edges_vfs.owner_before(vfs) && !vfs.owner_before(edges_vfs) && !edges_vfs.expired();
  if (same_vfs && edges_generation == generation && edges_folder == folder.key && edges.size() < 256) return;
  edges.clear();
  edges_vfs = vfs;
  edges_generation = generation;
  edges_folder = folder.key;
}

const formats::TerrainTileEdges& TerrainMeshBuilder::Impl::edges_of(const core::Vfs& vfs,
                                                                    const core::VirtualPath& folder,
                                                                    int32_t x, int32_t z) {
  auto [at, added] = edges.try_emplace({x, z});
  if (added) at->second = formats::read_terrain_tile_edges(vfs, folder, x, z);
  return at->second;
}

void TerrainMeshBuilder::build(const formats::TerrainTile& tile, const formats::TerrainTile* east,
                               const formats::TerrainTile* south, const formats::TerrainTile* south_east,
                               TerrainTileMesh& mesh) {
  const formats::TerrainTile* given[3] = {east, south, south_east};
  const formats::TerrainTileEdges* edges[3] = {};
  for (int k = 0; k < 3; ++k)
    if (given[k]) {
      impl_->scratch[k] = formats::terrain_tile_edges(*given[k]);
      edges[k] = &impl_->scratch[k];
    }
  impl_->build(tile, edges[0], edges[1], edges[2], mesh);
}

void TerrainMeshBuilder::build(const std::shared_ptr<const core::Vfs>& vfs,
                               const core::VirtualPath& tiles_folder, int32_t x, int32_t z,
                               TerrainTileMesh& mesh) {
  const formats::TerrainTile tile = formats::read_terrain_tile(*vfs, tiles_folder, x, z);
  impl_->keep_edges_of(vfs, tiles_folder);
  impl_->edges.insert_or_assign({x, z}, formats::terrain_tile_edges(tile));
  if (!tile.error.empty() || tile.patch_grid == 0 || tile.sample_count % tile.patch_grid != 0) {
    impl_->build(tile, nullptr, nullptr, nullptr, mesh);
  } else {
    // Neighbours beyond the 32-bit tile range do not exist.
    const bool has_east = x < std::numeric_limits<int32_t>::max();
    const bool has_south = z > std::numeric_limits<int32_t>::min();
    const formats::TerrainTileEdges* east =
        has_east ? &impl_->edges_of(*vfs, tiles_folder, x + 1, z) : nullptr;
    const formats::TerrainTileEdges* south =
        has_south ? &impl_->edges_of(*vfs, tiles_folder, x, z - 1) : nullptr;
    const formats::TerrainTileEdges* south_east =
        has_east && has_south ? &impl_->edges_of(*vfs, tiles_folder, x + 1, z - 1) : nullptr;
    impl_->build(tile, east, south, south_east, mesh);
  }
  mesh.tile_x = x;
  mesh.tile_z = z;
}

TerrainTileMesh build_terrain_tile_mesh(const formats::TerrainTile& tile, const formats::TerrainTile* east,
                                        const formats::TerrainTile* south,
                                        const formats::TerrainTile* south_east) {
  TerrainTileMesh mesh;
  TerrainMeshBuilder().build(tile, east, south, south_east, mesh);
  return mesh;
}

TerrainTileMesh build_terrain_tile_mesh(const std::shared_ptr<const core::Vfs>& vfs,
                                        const core::VirtualPath& tiles_folder, int32_t x, int32_t z) {
  TerrainTileMesh mesh;
  TerrainMeshBuilder().build(vfs, tiles_folder, x, z, mesh);
  return mesh;
}

}  // namespace tarvelo::renderer
