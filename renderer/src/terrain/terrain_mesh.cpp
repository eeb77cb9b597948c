#include "tarvelo/renderer/terrain/terrain_mesh.h"

#include "tarvelo/core/little_endian.h"
#include "tarvelo/core/vfs.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#if defined(__SSE2__)
#include <immintrin.h>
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

// A tile's own samples as little-endian bytes, row by row: its height buffer as read, so that the
// mesh needs no copy of them.
struct OwnSamples {
  const unsigned char* bytes = nullptr;
  int64_t n = 0;
  float scale = 0;
  float floor = 0;

  const unsigned char* row(int64_t r) const { return bytes + 2 * size_t(r) * size_t(n); }
  float at(int64_t r, int64_t c) const {
    return float(core::load_le16(row(r) + 2 * size_t(c))) * scale + floor;
  }
};

// The tile's heights as little-endian bytes; null when it has too few. On a little-endian
// processor they are the heights themselves.
const unsigned char* le_samples(const formats::TerrainTile& tile, std::vector<unsigned char>& scratch) {
  const size_t count = size_t(tile.sample_count) * tile.sample_count;
  if (count == 0 || tile.heights.size() < count) return nullptr;
  if constexpr (std::endian::native == std::endian::little) {
    return reinterpret_cast<const unsigned char*>(tile.heights.data());
  } else {
    scratch.resize(2 * count);
    for (size_t i = 0; i < count; ++i) {
      scratch[2 * i] = static_cast<unsigned char>(tile.heights[i]);
      scratch[2 * i + 1] = static_cast<unsigned char>(tile.heights[i] >> 8);
    }
    return scratch.data();
  }
}

// float(sample) * scale + floor for count little-endian samples, eight at a time where the
// processor has the vectors for it.
void convert_heights(float* out, const unsigned char* raw, int64_t count, float scale, float floor) {
  int64_t c = 0;
#if defined(__SSE2__)
  const __m128 s = _mm_set1_ps(scale), f = _mm_set1_ps(floor);
  const __m128i zero = _mm_setzero_si128();
  for (; c + 8 <= count; c += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 2 * c));
    const __m128 low = _mm_cvtepi32_ps(_mm_unpacklo_epi16(v, zero));
    const __m128 high = _mm_cvtepi32_ps(_mm_unpackhi_epi16(v, zero));
    _mm_storeu_ps(out + c, _mm_add_ps(_mm_mul_ps(low, s), f));
    _mm_storeu_ps(out + c + 4, _mm_add_ps(_mm_mul_ps(high, s), f));
  }
#endif
  for (; c < count; ++c) out[c] = float(core::load_le16(raw + 2 * c)) * scale + floor;
}
void convert_heights(float* out, const std::vector<uint16_t>& samples, int64_t count, float scale,
                     float floor) {
  if constexpr (std::endian::native == std::endian::little) {
    convert_heights(out, reinterpret_cast<const unsigned char*>(samples.data()), count, scale, floor);
    return;
  }
  for (int64_t c = 0; c < count; ++c) out[c] = float(samples[size_t(c)]) * scale + floor;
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
  float height_at(const OwnSamples& own, int64_t r, int64_t c) const {
    const int64_t n = own.n;
    r = std::max<int64_t>(r, 0);
    c = std::max<int64_t>(c, 0);
    if (r < n && c < n) return own.at(r, c);
    if (r < n && east) return sample(*east, east->west[size_t(r)]);
    if (r >= n && c < n && south) return sample(*south, south->north[size_t(c)]);
    if (r >= n && c >= n && south_east) return sample(*south_east, south_east->north[0]);
    return own.at(std::min(r, n - 1), std::min(c, n - 1));
  }
};

struct Grid {
  uint32_t n = 0;  // samples per side
  uint32_t p = 0;  // patches per side
  uint32_t s = 0;  // samples per patch side
  float e = 0;     // metres between samples
  float h = 0;     // half the tile's width
};

// The heights of grid row r (0 … n) for columns −1 … n + 1, as TileHeights gives them; row points
// at column −1. Rows −1 and n + 1 are rows 0 and n again.
void fill_row(float* row, const NeighbourEdges& edges, const OwnSamples& own, int64_t r) {
  const int64_t n = own.n;
  float* at = row + 1;
  if (r < n)
    convert_heights(at, own.row(r), n, own.scale, own.floor);
  else if (edges.south)
    convert_heights(at, edges.south->north, n, edges.south->sample_scale, edges.south->sample_floor);
  else
    convert_heights(at, own.row(n - 1), n, own.scale, own.floor);
  for (int64_t c : {int64_t(-1), n, n + 1}) at[c] = edges.height_at(own, r, c);
}

#if defined(__SSE2__)
// The unit normal (gx, 1, gz) / length as TerrainVertex keeps it: x in the low and z in the high
// 16 bits of each lane. The reciprocal square root estimate with one Newton step is as exact as
// 16 bits can keep, and far cheaper than a root and a division.
__m128i packed_normals(__m128 gx, __m128 gz) {
  const __m128 one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f), three_halves = _mm_set1_ps(1.5f);
  const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(gx, gx), one), _mm_mul_ps(gz, gz));
  const __m128 y = _mm_rsqrt_ps(sum);
  const __m128 inverse =
      _mm_mul_ps(y, _mm_sub_ps(three_halves, _mm_mul_ps(_mm_mul_ps(_mm_mul_ps(half, sum), y), y)));
  const __m128 scale = _mm_mul_ps(inverse, _mm_set1_ps(32767.0f));
  // Saturated to 16 bits: x0 … x3 and z0 … z3, then interleaved.
  const __m128i xz =
      _mm_packs_epi32(_mm_cvtps_epi32(_mm_mul_ps(gx, scale)), _mm_cvtps_epi32(_mm_mul_ps(gz, scale)));
  return _mm_unpacklo_epi16(xz, _mm_srli_si128(xz, 8));
}
#endif

// A grid row's vertices from the heights of the rows north of it, its own and south of it (each
// pointing at column 0, with column −1 before it): the normal from the central differences, four
// at a time where the processor has the vectors for it, and the rest through the same operations.
void build_row(TerrainVertex* out, const float* north, const float* here, const float* south, uint32_t count,
               float inverse_two_e, uint32_t k = 0) {
#if defined(__SSE2__)
  const __m128i sign = _mm_set1_epi32(int32_t(0x80000000u));
  const __m128 inverse = _mm_set1_ps(inverse_two_e);
  for (; k + 4 <= count; k += 4) {
    const __m128 difference = _mm_sub_ps(_mm_loadu_ps(here + k + 1), _mm_loadu_ps(here + k - 1));
    const __m128 gx = _mm_mul_ps(_mm_xor_ps(difference, _mm_castsi128_ps(sign)), inverse);
    const __m128 gz = _mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(south + k), _mm_loadu_ps(north + k)), inverse);
    const __m128i normal = packed_normals(gx, gz);
    const __m128i height = _mm_castps_si128(_mm_loadu_ps(here + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi32(height, normal));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 2), _mm_unpackhi_epi32(height, normal));
  }
#endif
  for (; k < count; ++k) {
    const float gx = -(here[int64_t(k) + 1] - here[int64_t(k) - 1]) * inverse_two_e;
    const float gz = (south[k] - north[k]) * inverse_two_e;
#if defined(__SSE2__)
    const uint32_t normal = uint32_t(_mm_cvtsi128_si32(packed_normals(_mm_set1_ps(gx), _mm_set1_ps(gz))));
    out[k] = {here[k], int16_t(normal & 0xFFFF), int16_t(normal >> 16)};
#else
    const float scale = 32767.0f / std::sqrt(gx * gx + 1.0f + gz * gz);
    out[k] = {here[k], int16_t(std::lrint(gx * scale)), int16_t(std::lrint(gz * scale))};
#endif
  }
}

#if defined(__SSE2__) && defined(__GNUC__)
#define TARVELO_TERRAIN_AVX2 1
// build_row eight at a time, lane for lane the same operations as four at a time, so that the
// vertices do not depend on which of the two ran; the columns past the last eight go through
// build_row.
[[gnu::target("avx2")]] void build_row_avx2(TerrainVertex* out, const float* north, const float* here,
                                            const float* south, uint32_t count, float inverse_two_e) {
  const __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(int32_t(0x80000000u)));
  const __m256 inverse = _mm256_set1_ps(inverse_two_e);
  const __m256 one = _mm256_set1_ps(1.0f), half = _mm256_set1_ps(0.5f), three_halves = _mm256_set1_ps(1.5f);
  const __m256 most = _mm256_set1_ps(32767.0f);
  uint32_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m256 difference = _mm256_sub_ps(_mm256_loadu_ps(here + k + 1), _mm256_loadu_ps(here + k - 1));
    const __m256 gx = _mm256_mul_ps(_mm256_xor_ps(difference, sign), inverse);
    const __m256 gz =
        _mm256_mul_ps(_mm256_sub_ps(_mm256_loadu_ps(south + k), _mm256_loadu_ps(north + k)), inverse);
    const __m256 sum = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(gx, gx), one), _mm256_mul_ps(gz, gz));
    const __m256 y = _mm256_rsqrt_ps(sum);
    const __m256 unit = _mm256_mul_ps(
        y, _mm256_sub_ps(three_halves, _mm256_mul_ps(_mm256_mul_ps(_mm256_mul_ps(half, sum), y), y)));
    const __m256 scale = _mm256_mul_ps(unit, most);
    // Within each half: x0 … x3 and z0 … z3, saturated to 16 bits, then interleaved.
    const __m256i xz = _mm256_packs_epi32(_mm256_cvtps_epi32(_mm256_mul_ps(gx, scale)),
                                          _mm256_cvtps_epi32(_mm256_mul_ps(gz, scale)));
    const __m256i normal = _mm256_unpacklo_epi16(xz, _mm256_srli_si256(xz, 8));
    const __m256i height = _mm256_castps_si256(_mm256_loadu_ps(here + k));
    const __m256i low = _mm256_unpacklo_epi32(height, normal);   // vertices 0, 1 and 4, 5
    const __m256i high = _mm256_unpackhi_epi32(height, normal);  // vertices 2, 3 and 6, 7
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + k + 4), _mm256_permute2x128_si256(low, high, 0x31));
  }
  build_row(out, north, here, south, count, inverse_two_e, k);
}
#endif

// The row builder this processor runs best.
using RowBuilder = void (*)(TerrainVertex*, const float*, const float*, const float*, uint32_t, float);
RowBuilder row_builder() {
#if defined(TARVELO_TERRAIN_AVX2)
  static const bool wide = __builtin_cpu_supports("avx2");
  if (wide) return build_row_avx2;
#endif
  return [](TerrainVertex* out, const float* north, const float* here, const float* south, uint32_t count,
            float inverse_two_e) { build_row(out, north, here, south, count, inverse_two_e); };
}

// The cells of a patch of (s + 1)² vertices from base, diagonals alternating over the tile.
void index_cells(uint32_t* o, uint32_t base, uint32_t w, const Grid& g, uint32_t i, uint32_t j) {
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

// The tile's indices, patch after patch, into its grid of (n + 1)² vertices.
std::shared_ptr<const std::vector<uint32_t>> grid_indices(const Grid& g) {
  const uint32_t w = g.n + 1, per_patch = 6 * g.s * g.s;
  auto indices = std::make_shared<std::vector<uint32_t>>(size_t(g.p) * g.p * per_patch);
  for (uint32_t i = 0; i < g.p; ++i)
    for (uint32_t j = 0; j < g.p; ++j)
      index_cells(indices->data() + (size_t(i) * g.p + j) * per_patch, i * g.s * w + j * g.s, w, g, i, j);
  return indices;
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

// The lowest and highest of count heights, four at a time where the processor has the vectors.
void segment_bounds(const float* from, uint32_t count, float& low, float& high) {
  uint32_t k = 0;
  low = std::numeric_limits<float>::max();
  high = std::numeric_limits<float>::lowest();
#if defined(__SSE2__)
  if (count >= 4) {
    __m128 l = _mm_loadu_ps(from), h = l;
    for (k = 4; k + 4 <= count; k += 4) {
      const __m128 v = _mm_loadu_ps(from + k);
      l = _mm_min_ps(l, v);
      h = _mm_max_ps(h, v);
    }
    l = _mm_min_ps(l, _mm_shuffle_ps(l, l, _MM_SHUFFLE(1, 0, 3, 2)));
    h = _mm_max_ps(h, _mm_shuffle_ps(h, h, _MM_SHUFFLE(1, 0, 3, 2)));
    low = _mm_cvtss_f32(_mm_min_ss(l, _mm_shuffle_ps(l, l, _MM_SHUFFLE(2, 3, 0, 1))));
    high = _mm_cvtss_f32(_mm_max_ss(h, _mm_shuffle_ps(h, h, _MM_SHUFFLE(2, 3, 0, 1))));
  }
#endif
  for (; k < count; ++k) {
    low = std::min(low, from[k]);
    high = std::max(high, from[k]);
  }
}

// The lowest and highest heights of each patch, gathered row by row: a row on a border between
// patch rows belongs to both.
class PatchBounds {
 public:
  void reset(const Grid& g) {
    low_.assign(size_t(g.p) * g.p, std::numeric_limits<float>::max());
    high_.assign(size_t(g.p) * g.p, std::numeric_limits<float>::lowest());
  }
  void add_row(const float* here, const Grid& g, uint32_t r) {
    const uint32_t below = r / g.s;                // the patch row that r is in, or starts
    const bool above = r % g.s == 0 && below > 0;  // r also ends the patch row before
    for (uint32_t j = 0; j < g.p; ++j) {
      float low, high;
      segment_bounds(here + size_t(j) * g.s, g.s + 1, low, high);
      if (below < g.p) merge(size_t(below) * g.p + j, low, high);
      if (above) merge(size_t(below - 1) * g.p + j, low, high);
    }
  }
  float low(size_t patch) const { return low_[patch]; }
  float high(size_t patch) const { return high_[patch]; }

 private:
  void merge(size_t patch, float low, float high) {
    low_[patch] = std::min(low_[patch], low);
    high_[patch] = std::max(high_[patch], high);
  }
  std::vector<float> low_, high_;
};

void describe_patch(TerrainTileMesh& mesh, const formats::TerrainTile& tile, const PatchBounds& bounds,
                    const Grid& g, uint32_t i, uint32_t j) {
  const size_t patch_index = size_t(i) * g.p + j;
  const formats::TerrainPatch& source = tile.patches[patch_index];
  const uint32_t index_count = 6 * g.s * g.s;
  // x grows with the column and z falls with the row, so their bounds are the patch's corners.
  const int64_t r0 = int64_t(i) * g.s, c0 = int64_t(j) * g.s;
  const glm::vec3 low(float(c0) * g.e - g.h, bounds.low(patch_index), g.h - float(r0 + g.s) * g.e);
  const glm::vec3 high(float(c0 + g.s) * g.e - g.h, bounds.high(patch_index), g.h - float(r0) * g.e);
  TerrainPatch& patch = mesh.patches[patch_index];
  patch.first_index = uint32_t(patch_index * index_count);
  patch.index_count = index_count;
  patch.centre = (low + high) * 0.5f;
  patch.radius = glm::length(high - patch.centre);
  assign_texture_slot(patch.base_texture, tile, source.shader_index, 0);
  assign_texture_slot(patch.micro_texture, tile, source.shader_index, 1);
  const auto& uv = source.uv;
  mesh.patch_uvs[patch_index] = {{uv[0], uv[1]}, {uv[2], uv[4]}, {uv[3], uv[5]}, {float(c0), float(r0)}};
}

void build_water(TerrainTileMesh& mesh, const formats::TerrainTile& tile, const Grid& g, uint32_t i,
                 uint32_t j) {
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
      const float depth = level - mesh.vertices[size_t(r) * (g.n + 1) + size_t(c)].height;
      wet = wet || depth > 0;
      mesh.surface_vertices.push_back({{float(c) * g.e - g.h, level, g.h - float(r) * g.e}, depth});
    }
  if (!wet) {
    mesh.surface_vertices.resize(first);
    return;
  }
  const size_t at = mesh.surface_indices.size();
  mesh.surface_indices.resize(at + size_t(6) * g.s * g.s);
  index_cells(mesh.surface_indices.data() + at, uint32_t(first), g.s + 1, g, i, j);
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

glm::vec3 terrain_vertex_position(const TerrainTileMesh& mesh, uint32_t index) {
  const uint32_t w = mesh.samples + 1;
  const float h = float(mesh.samples) * mesh.sample_size / 2;
  return {float(index % w) * mesh.sample_size - h, mesh.vertices[index].height,
          h - float(index / w) * mesh.sample_size};
}

glm::vec3 terrain_vertex_normal(const TerrainVertex& v) {
  const float x = std::max(float(v.normal_x) / 32767.0f, -1.0f);
  const float z = std::max(float(v.normal_z) / 32767.0f, -1.0f);
  return {x, std::sqrt(std::max(1.0f - x * x - z * z, 0.0f)), z};
}

struct TerrainMeshBuilder::Impl {
  std::vector<float> rows;  // three rows of heights, columns −1 … n + 1, taken in turn
  PatchBounds bounds;
  std::shared_ptr<const std::vector<uint32_t>> indices;  // for indices_grid's samples and patches
  std::pair<uint32_t, uint32_t> indices_grid{0, 0};
  // Edges of tiles read before, for the tiles beside them: each tile's edges serve the three
  // tiles north and west of it. Good for one file system, folder and index generation.
  // Held weakly, so that a file system made later at the same address is not taken for this one.
  std::weak_ptr<const core::Vfs> edges_vfs;
  std::string edges_folder;
  uint64_t edges_generation = 0;
  std::map<std::pair<int32_t, int32_t>, formats::TerrainTileEdges> edges;
  formats::TerrainTileEdges scratch[3];
  std::vector<unsigned char> sample_scratch;  // a given tile's heights in little-endian order
  std::string height_bytes;                   // the height buffer of the tile read last

  // samples: the tile's heights as little-endian bytes, null when it has too few.
  void build(const formats::TerrainTile& tile, const unsigned char* samples,
             const formats::TerrainTileEdges* east, const formats::TerrainTileEdges* south,
             const formats::TerrainTileEdges* south_east, TerrainTileMesh& mesh);
  void keep_edges_of(const std::shared_ptr<const core::Vfs>& vfs, const core::VirtualPath& folder);
  const formats::TerrainTileEdges& edges_of(const core::Vfs& vfs, const core::VirtualPath& folder, int32_t x,
                                            int32_t z);
};

TerrainMeshBuilder::TerrainMeshBuilder() : impl_(std::make_unique<Impl>()) {}
TerrainMeshBuilder::~TerrainMeshBuilder() = default;
TerrainMeshBuilder::TerrainMeshBuilder(TerrainMeshBuilder&&) noexcept = default;
TerrainMeshBuilder& TerrainMeshBuilder::operator=(TerrainMeshBuilder&&) noexcept = default;

namespace {

// What terrain_tile_edges gives for the tile, taken from its samples into edges kept before, whose
// lists keep their buffers.
void take_edges(const formats::TerrainTile& tile, const unsigned char* samples,
                formats::TerrainTileEdges& edges) {
  const size_t n = tile.sample_count;
  const bool usable = tile.error.empty() && n != 0 && samples != nullptr;
  edges.sample_count = usable ? tile.sample_count : 0;
  edges.sample_floor = usable ? tile.sample_floor : 0;
  edges.sample_scale = usable ? tile.sample_scale : 0;
  edges.north.resize(usable ? n : 0);
  edges.west.resize(usable ? n : 0);
  if (!usable) {
    edges.error = tile.error.empty() ? "Terrain tile has no valid sample grid." : tile.error;
    return;
  }
  edges.error.clear();
  for (size_t c = 0; c < n; ++c) edges.north[c] = core::load_le16(samples + 2 * c);
  for (size_t r = 0; r < n; ++r) edges.west[r] = core::load_le16(samples + 2 * r * n);
}

void fail(TerrainTileMesh& mesh, std::string error) {
  mesh.samples = 0;
  mesh.sample_size = 0;
  mesh.vertices.clear();
  mesh.indices.reset();
  mesh.patches.clear();
  mesh.patch_uvs.clear();
  mesh.water_vertices.clear();
  mesh.surface_vertices.clear();
  mesh.surface_indices.clear();
  mesh.error = std::move(error);
}

}  // namespace

void TerrainMeshBuilder::Impl::build(const formats::TerrainTile& tile, const unsigned char* samples,
                                     const formats::TerrainTileEdges* east,
                                     const formats::TerrainTileEdges* south,
                                     const formats::TerrainTileEdges* south_east, TerrainTileMesh& mesh) {
  mesh.tile_x = tile.tile_x;
  mesh.tile_z = tile.tile_z;
  if (!tile.error.empty()) return fail(mesh, tile.error);
  Grid g;
  g.n = tile.sample_count;
  g.p = tile.patch_grid;
  if (g.p == 0 || g.n % g.p != 0) return fail(mesh, patch_grid_error);
  // The reader guarantees these; a tile that breaks them is not drawn rather than read past its end.
  if (g.n == 0 || samples == nullptr || tile.patches.size() < size_t(g.p) * g.p)
    return fail(mesh, "Terrain tile has no valid sample grid.");
  g.s = g.n / g.p;
  g.e = tile.sample_size;
  g.h = float(g.n) * g.e / 2;
  mesh.error.clear();

  mesh.samples = g.n;
  mesh.sample_size = g.e;
  if (!indices || indices_grid != std::pair{g.n, g.p}) {
    indices = grid_indices(g);
    indices_grid = {g.n, g.p};
  }
  mesh.indices = indices;

  // Sized exactly and written in place: a mesh handed back with the same sizes is not cleared.
  const uint32_t w = g.n + 1;
  mesh.vertices.resize(size_t(w) * w);
  const NeighbourEdges neighbours(g.n, east, south, south_east);
  const OwnSamples own{samples, int64_t(g.n), tile.sample_scale, tile.sample_floor};
  const size_t side = size_t(g.n) + 3;
  rows.resize(3 * side);
  const auto row = [&](uint32_t r) { return rows.data() + (r % 3) * side; };
  fill_row(row(0), neighbours, own, 0);
  fill_row(row(1), neighbours, own, 1);
  bounds.reset(g);
  const float inverse_two_e = 1 / (2 * g.e);
  const RowBuilder build_row = row_builder();
  for (uint32_t r = 0; r <= g.n; ++r) {
    if (r >= 1 && r < g.n) fill_row(row(r + 1), neighbours, own, r + 1);  // over row r − 2
    const float* here = row(r) + 1;
    const float* north = r == 0 ? here : row(r - 1) + 1;
    const float* south_row = r == g.n ? here : row(r + 1) + 1;
    build_row(mesh.vertices.data() + size_t(r) * w, north, here, south_row, w, inverse_two_e);
    bounds.add_row(here, g, r);
  }
  const size_t patches = size_t(g.p) * g.p;
  mesh.patches.resize(patches);
  mesh.patch_uvs.resize(patches);
  for (uint32_t i = 0; i < g.p; ++i)
    for (uint32_t j = 0; j < g.p; ++j) describe_patch(mesh, tile, bounds, g, i, j);
  mesh.water_vertices.clear();
  mesh.surface_vertices.clear();
  mesh.surface_indices.clear();
  for (uint32_t i = 0; i < g.p; ++i)
    for (uint32_t j = 0; j < g.p; ++j)
      if (tile.patches[size_t(i) * g.p + j].flags & 0xC0u) build_water(mesh, tile, g, i, j);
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
  impl_->build(tile, le_samples(tile, impl_->sample_scratch), edges[0], edges[1], edges[2], mesh);
}

void TerrainMeshBuilder::build(const std::shared_ptr<const core::Vfs>& vfs,
                               const core::VirtualPath& tiles_folder, int32_t x, int32_t z,
                               TerrainTileMesh& mesh) {
  // The height buffer as read: its samples go straight into the mesh's rows, with no grid of
  // them made between.
  const formats::TerrainTile tile =
      formats::read_terrain_tile_bytes(*vfs, tiles_folder, x, z, impl_->height_bytes);
  const unsigned char* samples =
      tile.error.empty() ? reinterpret_cast<const unsigned char*>(impl_->height_bytes.data()) : nullptr;
  impl_->keep_edges_of(vfs, tiles_folder);
  take_edges(tile, samples, impl_->edges[{x, z}]);
  if (!tile.error.empty() || tile.patch_grid == 0 || tile.sample_count % tile.patch_grid != 0) {
    impl_->build(tile, samples, nullptr, nullptr, nullptr, mesh);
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
    impl_->build(tile, samples, east, south, south_east, mesh);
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
