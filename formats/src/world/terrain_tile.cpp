/*
 * Parses the nested blocks of a binary terrain file into a TerrainTile, derives tile file names
 * from grid coordinates and loads the heights. Every level is walked by for_each_child, whose
 * visitor returns true to skip on and false to stop. Block order in the file is mostly free, so
 * the sample grid is checked only after the whole walk. Errors are reported in tile.error next to
 * whatever was already read.
 */
#include "tarvelo/formats/world/terrain_tile.h"

#include "tarvelo/core/little_endian.h"
#include "terrain_blocks.h"

namespace tarvelo::formats {
namespace {

using terrain::Block;
using terrain::DataReader;
using terrain::read_block;

constexpr uint32_t kTerrain = 136;
constexpr uint32_t kSamples = 139;
constexpr uint32_t kSampleCount = 140;
constexpr uint32_t kSampleFloor = 142;
constexpr uint32_t kSampleScale = 143;
constexpr uint32_t kSampleSize = 144;
constexpr uint32_t kHeightBuffer = 146;
constexpr uint32_t kShaders = 151;
constexpr uint32_t kShader = 152;
constexpr uint32_t kTextures = 153;
constexpr uint32_t kTexture = 154;
constexpr uint32_t kPatches = 157;
constexpr uint32_t kPatchSets = 158;
constexpr uint32_t kPatchSet = 159;
constexpr uint32_t kPatchGrid = 161;
constexpr uint32_t kPatchList = 163;
constexpr uint32_t kPatch = 164;
constexpr uint32_t kWaterLevels = 251;
// Also bounds the height grid: 4096 * 4096 is 16777216 samples, so squaring the count stays small.
constexpr uint32_t kMaxSampleCount = 4096;

DataReader data_of(std::string_view bytes, const Block& b) { return {bytes, b.data_begin, b.data_end}; }

// Calls visit for each valid child in [begin, end) until one is invalid or visit returns false.
template <class Visit>
void for_each_child(std::string_view bytes, size_t begin, size_t end, Visit visit) {
  size_t at = begin;
  while (at < end) {
    const Block b = read_block(bytes, at, end);
    if (!b.valid || !visit(b)) return;
    // A valid block has a length of at least 1 after its 8 header bytes, so next lies beyond at
    // and the loop always ends.
    at = b.next;
  }
}

// height_buffer arrives holding a default name and changes only if a height buffer block is found.
// Repeated blocks overwrite earlier values.
void read_samples(std::string_view bytes, const Block& samples, TerrainTile& tile,
                  std::string& height_buffer) {
  for_each_child(bytes, samples.data_begin, samples.data_end, [&](const Block& b) {
    DataReader d = data_of(bytes, b);
    switch (b.id) {
      case kSampleCount:
        tile.sample_count = d.u32();
        break;
      case kSampleFloor:
        tile.sample_floor = d.f32();
        break;
      case kSampleScale:
        tile.sample_scale = d.f32();
        break;
      case kSampleSize:
        tile.sample_size = d.f32();
        break;
      case kHeightBuffer:
        height_buffer = d.string();
        break;
      default:
        break;
    }
    return true;
  });
}

TerrainShader read_shader(std::string_view bytes, const Block& block) {
  TerrainShader shader;
  DataReader d = data_of(bytes, block);
  shader.name = d.string();
  // The name string has no fixed length, so the children start wherever the cursor stands after
  // it.
  for_each_child(bytes, d.position(), block.data_end, [&](const Block& b) {
    if (b.id != kTextures) return true;
    DataReader t = data_of(bytes, b);
    uint32_t left = t.u32();
    for_each_child(bytes, t.position(), b.data_end, [&](const Block& tex) {
      // Reading ends at the stored count or at the first block of another kind, whichever comes
      // first; a count larger than the list does no harm.
      if (left == 0 || tex.id != kTexture) return false;
      --left;
      shader.textures.push_back(data_of(bytes, tex).string());
      return true;
    });
    return true;
  });
  return shader;
}

void read_shaders(std::string_view bytes, const Block& block, TerrainTile& tile) {
  DataReader d = data_of(bytes, block);
  uint32_t left = d.u32();
  for_each_child(bytes, d.position(), block.data_end, [&](const Block& b) {
    if (left == 0 || b.id != kShader) return false;
    --left;
    tile.shaders.push_back(read_shader(bytes, b));
    return true;
  });
}

void read_patch(std::string_view bytes, const Block& block, TerrainTile& tile) {
  DataReader d = data_of(bytes, block);
  // Words 0 (flags) and 6 (shader index) are required.
  if (!d.has(7 * 4)) return;
  TerrainPatch p;
  p.flags = d.u32();
  for (float& v : p.values) v = d.f32();
  p.shader_index = d.u32();
  // These may be cut off: only the first seven words are required, and a missing float reads as 0.
  for (float& v : p.uv) v = d.f32();
  tile.patches.push_back(p);
}

// The grid size and the patch list may come in either order. The two are compared later, in the
// loaders, so a patch dropped for being too short shows up there as a count mismatch.
void read_patch_set(std::string_view bytes, const Block& set, TerrainTile& tile) {
  for_each_child(bytes, set.data_begin, set.data_end, [&](const Block& b) {
    if (b.id == kPatchGrid) {
      tile.patch_grid = data_of(bytes, b).u32();
    } else if (b.id == kPatchList) {
      for_each_child(bytes, b.data_begin, b.data_end, [&](const Block& p) {
        if (p.id != kPatch) return false;
        read_patch(bytes, p, tile);
        return true;
      });
    }
    return true;
  });
}

void read_patches(std::string_view bytes, const Block& block, TerrainTile& tile) {
  for_each_child(bytes, block.data_begin, block.data_end, [&](const Block& b) {
    if (b.id != kPatchSets) return true;
    DataReader d = data_of(bytes, b);
    if (d.u32() != 0) {
      // Only the first set is read, however many the count announces, and returning false below
      // ignores later blocks of patch sets.
      const Block first = read_block(bytes, d.position(), b.data_end);
      if (first.valid && first.id == kPatchSet) read_patch_set(bytes, first, tile);
    }
    return false;
  });
}

void read_water_levels(std::string_view bytes, const Block& block, TerrainTile& tile) {
  DataReader d = data_of(bytes, block);
  // Four floats or nothing: a shorter block leaves water_levels as it was.
  if (!d.has(16)) return;
  std::array<float, 4> levels{};
  for (float& v : levels) v = d.f32();
  tile.water_levels = levels;
}

}  // namespace

// Walks a quadtree over -16384 to 16383 on both axes, adding two bits per level and a hex digit
// per two levels. Tile (0, 0) gives code 1, then 3 fourteen times, so the name is "-7ffffffc".
// Coordinates outside the range get the name of the nearest edge tile.
std::string terrain_tile_name(int32_t tile_x, int32_t tile_z) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string name = "-";
  int32_t c = 16384;
  int32_t x0 = -16384;
  int32_t z0 = -16384;
  unsigned bits = 0;
  for (int level = 0; level <= 14; ++level) {
    const int32_t mx = x0 + c;
    const int32_t mz = z0 + c;
    // The codes run round the square: 0 is low x with high z, 1 is high x with high z, 2 is high x
    // with low z, 3 is both low.
    const unsigned code = tile_z < mz ? (tile_x < mx ? 3 : 2) : (tile_x < mx ? 0 : 1);
    bits = bits * 4 + code;
    if (level % 2 == 1) {
      name += kHex[bits];
      bits = 0;
    }
    if (tile_x >= mx) x0 = mx;
    if (tile_z >= mz) z0 = mz;
    c /= 2;
  }
  // The fifteenth level leaves one code without a partner; it fills the upper half of the last
  // digit, which is thus 0, 4, 8 or c.
  name += kHex[bits * 4];
  return name;
}

TerrainTile parse_terrain_file(std::string_view bytes, int32_t tile_x, int32_t tile_z,
                               std::string& height_buffer) {
  TerrainTile tile;
  tile.tile_x = tile_x;
  tile.tile_z = tile_z;
  // Set before parsing, so a file without a height buffer block still leads to a name.
  height_buffer = terrain_tile_name(tile_x, tile_z) + "_y.raw";
  if (bytes.size() < 32 || bytes.substr(16, 8) != "JINX0t6b") {
    tile.error = "Unsupported terrain file representation (binary JINX0t6b expected).";
    return tile;
  }
  const Block top = read_block(bytes, 32, bytes.size());
  if (!top.valid || top.id != kTerrain) {
    tile.error = "Terrain file has no terrain block.";
    return tile;
  }
  for_each_child(bytes, top.data_begin, top.data_end, [&](const Block& b) {
    switch (b.id) {
      case kSamples:
        read_samples(bytes, b, tile, height_buffer);
        break;
      case kShaders:
        read_shaders(bytes, b, tile);
        break;
      case kPatches:
        read_patches(bytes, b, tile);
        break;
      case kWaterLevels:
        read_water_levels(bytes, b, tile);
        break;
      default:
        break;
    }
    return true;
  });
  // Written as a negated comparison so that a NaN sample size is rejected as well.
  if (tile.sample_count < 1 || tile.sample_count > kMaxSampleCount || !(tile.sample_size > 0)) {
    tile.error = "Terrain tile has no valid sample grid.";
  }
  return tile;
}

TerrainTile load_terrain_tile(const TerrainFileReader& read_file, int32_t tile_x, int32_t tile_z) {
  std::string bytes;
  TerrainTile tile = load_terrain_tile_bytes(read_file, tile_x, tile_z, bytes);
  // Empty bytes mean loading stopped early with an error set. Otherwise they hold at least 2 *
  // count bytes, which the loop relies on.
  if (bytes.empty()) return tile;
  const size_t count = size_t(tile.sample_count) * tile.sample_count;
  tile.heights.resize(count);
  for (size_t i = 0; i < count; ++i) tile.heights[i] = core::load_le16(bytes.data() + 2 * i);
  return tile;
}

}  // namespace tarvelo::formats
