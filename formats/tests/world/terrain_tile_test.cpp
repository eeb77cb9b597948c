/*
 * Checks the terrain tile readers against fixture files and against the values listed in
 * terrain/expected.txt. Many tests hand the loader a callback that maps a file name to its bytes
 * or to nothing, so the files can come from a fixture folder or be made up in memory. Others parse
 * the bytes of one file directly or go through a mounted Vfs. Failures come back in the tile's
 * error text, and a tile with an error may still carry heights.
 */
#include "tarvelo/formats/world/terrain_tile.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "fixture_expectations.h"
#include "tarvelo/core/vfs.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

using testing::fixture_path;

// A file that cannot be opened gives nullopt and an empty one gives an empty string, so the caller
// can tell the two apart. Binary mode keeps CR LF pairs from being changed on Windows.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
std::string data_path(const std::string& name) { return fixture_path(name); }

// The folder is captured by value because the reader outlives the argument, which is a temporary
// when a literal is passed. Backslashes in a requested name become slashes: with the folder full,
// a\b.raw is looked up as terrain/full/a/b.raw.
TerrainFileReader folder_reader(const std::string& folder) {
  return [folder](const std::string& name) {
    std::string path = name;
    for (char& c : path)
      if (c == '\\') c = '/';
    return read_file(data_path("terrain/" + folder + "/" + path));
  };
}

// The file is parsed at the first call and the result is shared afterwards. Callers look keys up
// with at(), so a key that is not there throws and fails the test instead of passing as an empty
// list.
const std::map<std::string, std::vector<std::string>>& expected() {
  static const auto lines = testing::read_expectations(data_path("terrain/expected.txt"));
  return lines;
}

std::vector<uint16_t> expected_heights(const std::string& key) {
  std::vector<uint16_t> out;
  for (const std::string& v : expected().at(key))
    out.push_back(uint16_t(std::strtoul(v.c_str(), nullptr, 10)));
  return out;
}

float as_float(const std::string& v) { return std::strtof(v.c_str(), nullptr); }

TEST(TerrainTileName, QuadtreeNames) {
  EXPECT_EQ(terrain_tile_name(0, 0), "-7ffffffc");
  EXPECT_EQ(terrain_tile_name(1, 2), "-7fffffc8");
  EXPECT_EQ(terrain_tile_name(-1, -1), "-d5555554");
  // The names the fixture script computed on its own.
  EXPECT_EQ(terrain_tile_name(0, 0), expected().at("full.name").at(0));
  EXPECT_EQ(terrain_tile_name(1, 2), expected().at("named.name").at(0));
  EXPECT_EQ(terrain_tile_name(-1, -1), expected().at("escape.name").at(0));
  // Corners of the quadtree and beyond it stay eight digits.
  for (int x : {-16384, 16383, -100000, 100000}) {
    // The minus sign and eight digits make nine characters. Only the length is checked here, so
    // these tiles have no expected digits to keep up to date.
    EXPECT_EQ(terrain_tile_name(x, x).size(), 9u) << x;
  }
}

TEST(TerrainTile, ScriptWrittenTileReadsBackExactly) {
  const TerrainTile tile = load_terrain_tile(folder_reader("full"), 0, 0);
  ASSERT_EQ(tile.error, "");
  EXPECT_EQ(tile.tile_x, 0);
  EXPECT_EQ(tile.tile_z, 0);
  // Entries 1 to 3 hold the floor, scale and size. They go through strtof, so both sides are
  // floats and can be compared exactly.
  const auto& grid = expected().at("full.grid");
  EXPECT_EQ(tile.sample_count, 17u);
  EXPECT_EQ(tile.sample_floor, as_float(grid[1]));
  EXPECT_EQ(tile.sample_scale, as_float(grid[2]));
  EXPECT_EQ(tile.sample_size, as_float(grid[3]));
  EXPECT_EQ(tile.heights, expected_heights("full.heights"));

  ASSERT_EQ(tile.shaders.size(), 2u);
  EXPECT_EQ(tile.shaders[0].name, "TerrainShader");
  // The extra parentheses keep the preprocessor from splitting the macro's arguments at the commas
  // inside the braces.
  EXPECT_EQ(tile.shaders[0].textures, (std::vector<std::string>{"grass.ace", "rock.ace"}));
  // The two escaped bytes are the UTF-8 form of U+0416, so a shader name outside ASCII has to come
  // out as UTF-8.
  EXPECT_EQ(tile.shaders[1].name, "Alpha\xD0\x96");
  EXPECT_EQ(tile.shaders[1].textures, (std::vector<std::string>{"sand.ace"}));

  EXPECT_EQ(tile.patch_grid, 2u);
  ASSERT_EQ(tile.patches.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    // Each patch line has 14 entries: the flags at 0, five values at 1 to 5, the shader index at 6
    // and seven uv numbers at 7 to 13.
    const auto& want = expected().at("full.patch" + std::to_string(i));
    const TerrainPatch& p = tile.patches[i];
    EXPECT_EQ(p.flags, std::strtoul(want[0].c_str(), nullptr, 10));
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(p.values[k], as_float(want[1 + k])) << i << " value " << k;
    EXPECT_EQ(p.shader_index, std::strtoul(want[6].c_str(), nullptr, 10));
    for (size_t k = 0; k < 7; ++k) EXPECT_EQ(p.uv[k], as_float(want[7 + k])) << i << " uv " << k;
  }
  ASSERT_TRUE(tile.water_levels.has_value());
  EXPECT_EQ(*tile.water_levels, (std::array<float, 4>{1.0f, 2.5f, -3.0f, 4.25f}));
}

TEST(TerrainTile, NamedBufferPatchCountAndShortWaterLevels) {
  const TerrainTile tile = load_terrain_tile(folder_reader("named"), 1, 2);
  EXPECT_EQ(tile.error, "Terrain patch count does not match the patch grid.");
  // The patch error does not discard the heights; they are still read in full and compared.
  EXPECT_EQ(tile.heights, expected_heights("named.heights"));
  EXPECT_EQ(tile.patch_grid, 16u);
  EXPECT_EQ(tile.patches.size(), 255u);  // the patch without its shader index is passed over
  EXPECT_FALSE(tile.water_levels.has_value());
}

TEST(TerrainTile, TruncatedHeightBufferNamesTheBuffer) {
  const std::string terrain = *read_file(data_path("terrain/grids/count256.t"));
  // A grid of 256 by 256 samples at two bytes each needs 131072 bytes. One byte less is an error,
  // the exact size passes, and the three spare bytes of 131075 add no height.
  for (size_t size : {size_t(131071), size_t(131072), size_t(131075)}) {
    // Serves both files from memory. Capturing by reference works because the reader is used only
    // within the loop pass that made it.
    const TerrainFileReader reader = [&](const std::string& name) -> std::optional<std::string> {
      if (name == "-7ffffffc.t") return terrain;
      if (name == "-7ffffffc_y.raw") return std::string(size, '\x01');
      return std::nullopt;
    };
    const TerrainTile tile = load_terrain_tile(reader, 0, 0);
    if (size < 131072) {
      EXPECT_EQ(tile.error, "Terrain height buffer -7ffffffc_y.raw is missing or truncated.");
      EXPECT_TRUE(tile.heights.empty());
    } else {
      EXPECT_EQ(tile.heights.size(), 65536u) << size;
      EXPECT_EQ(tile.heights.back(), 0x0101);
    }
  }
  const TerrainTile missing = load_terrain_tile(folder_reader("grids"), 0, 0);
  EXPECT_EQ(missing.error, "No terrain tile -7ffffffc.t");
}

TEST(TerrainTile, FileErrors) {
  struct Case {
    const char* file;
    const char* error;
  } cases[] = {
      {"bad/compressed.t", "Unsupported terrain file representation (binary JINX0t6b expected)."},
      {"bad/noterrain.t", "Terrain file has no terrain block."},
      {"grids/count0.t", "Terrain tile has no valid sample grid."},
      {"grids/count4097.t", "Terrain tile has no valid sample grid."},
      {"grids/size0.t", "Terrain tile has no valid sample grid."},
  };
  // The coordinates 3 and -4 must come back unchanged with each error, so a failed tile still says
  // which tile it was.
  for (const Case& c : cases) {
    std::string buffer;
    const TerrainTile tile =
        parse_terrain_file(*read_file(data_path(std::string("terrain/") + c.file)), 3, -4, buffer);
    EXPECT_EQ(tile.error, c.error) << c.file;
    EXPECT_EQ(tile.tile_x, 3);
    EXPECT_EQ(tile.tile_z, -4);
  }
  std::string buffer;
  EXPECT_EQ(parse_terrain_file("short", 0, 0, buffer).error,
            "Unsupported terrain file representation (binary JINX0t6b expected).");
}

// Every prefix and a byte flip at every offset of a real file: the reader must stay in bounds.
TEST(TerrainTile, DamagedFilesStayInBounds) {
  const std::string good = *read_file(data_path("terrain/full/-7ffffffc.t"));
  std::string buffer;
  // The results are dropped on purpose: the check is that parsing returns for each length from 0
  // to one byte short of the whole file.
  for (size_t n = 0; n < good.size(); ++n)
    parse_terrain_file(std::string_view(good).substr(0, n), 0, 0, buffer);
  // The first 32 bytes keep their values, so the damage falls on what follows them. XOR with a
  // non-zero value always changes the byte.
  for (size_t i = 32; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = char(bad[i] ^ 0xA5);
    const TerrainTile tile = parse_terrain_file(bad, 0, 0, buffer);
    // The undamaged file has a 2 by 2 patch grid. Damage may lose patches but must not yield more
    // than those four.
    EXPECT_LE(tile.patches.size(), 4u);
  }
}

}  // namespace
}  // namespace tarvelo::formats

namespace tarvelo::formats {
namespace {

TEST(TerrainTile, ThroughTheContentFileSystem) {
  core::Vfs vfs;
  vfs.mount_folder(fixture_path("terrain"), core::MountOptions{});
  vfs.rebuild_index();
  const TerrainTile full = read_terrain_tile(vfs, *core::VirtualPath::parse("FULL"), 0, 0);
  EXPECT_EQ(full.error, "");
  EXPECT_EQ(full.heights.size(), 17u * 17u);
  // Case does not matter, and the named buffer's backslash is a separator.
  const TerrainTile named = read_terrain_tile(vfs, *core::VirtualPath::parse("named"), 1, 2);
  EXPECT_EQ(named.heights.size(), 16u);
  // The escape buffer names ../../escape_y.raw: from the escape folder that climbs above the
  // root and is refused, although a file of that name lies in the root.
  const TerrainTile escape = read_terrain_tile(vfs, *core::VirtualPath::parse("escape"), -1, -1);
  EXPECT_EQ(escape.error, "Terrain height buffer ../../escape_y.raw is missing or truncated.");
  const TerrainTile missing = read_terrain_tile(vfs, *core::VirtualPath::parse("nowhere"), 0, 0);
  EXPECT_EQ(missing.error, "No terrain tile -7ffffffc.t");
}

// The loader that hands the height buffer over as read: the whole reader's tile and errors, and
// bytes whose samples are its heights.
TEST(TerrainTile, BytesLoaderAsTheWholeReader) {
  core::Vfs vfs;
  vfs.mount_folder(fixture_path("terrain"), core::MountOptions{});
  vfs.rebuild_index();
  // Besides a good tile, the cases take in a damaged patch, a refused buffer path and a folder
  // that does not exist, so the two loaders are compared on failures as well.
  struct Case {
    const char* folder;
    int32_t x, z;
  } cases[] = {{"full", 0, 0}, {"named", 1, 2}, {"escape", -1, -1}, {"nowhere", 0, 0}, {"bad", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const core::VirtualPath folder = *core::VirtualPath::parse(c.folder);
    const TerrainTile whole = read_terrain_tile(vfs, folder, c.x, c.z);
    // Filled beforehand so that a loader which leaves old content in place is caught: where the
    // whole reader has no heights, bytes must end up empty.
    std::string bytes = "left from before";
    const TerrainTile tile = read_terrain_tile_bytes(vfs, folder, c.x, c.z, bytes);
    EXPECT_EQ(tile.error, whole.error);
    EXPECT_EQ(tile.sample_count, whole.sample_count);
    EXPECT_EQ(tile.sample_scale, whole.sample_scale);
    EXPECT_EQ(tile.patches.size(), whole.patches.size());
    EXPECT_TRUE(tile.heights.empty());
    // The named tile's heights are read although a patch is damaged.
    ASSERT_EQ(bytes.empty(), whole.heights.empty());
    // The buffer is handed over as read and may be longer than the samples need, hence no test for
    // equality. The 289 heights of the full tile need at least 578 bytes.
    ASSERT_GE(bytes.size(), 2 * whole.heights.size());
    // Samples are little-endian: the bytes 0x34 0x12 give 0x1234. The cast to uint8_t stops a byte
    // of 0x80 or more from being sign-extended into the high half.
    for (size_t i = 0; i < whole.heights.size(); ++i)
      ASSERT_EQ(uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8), whole.heights[i]) << i;
  }
  const std::string terrain = *read_file(data_path("terrain/grids/count256.t"));
  const TerrainFileReader short_buffer = [&](const std::string& name) -> std::optional<std::string> {
    if (name == "-7ffffffc.t") return terrain;
    if (name == "-7ffffffc_y.raw") return std::string(131071, '\x01');
    return std::nullopt;
  };
  std::string bytes = "left from before";
  EXPECT_EQ(load_terrain_tile_bytes(short_buffer, 0, 0, bytes).error,
            "Terrain height buffer -7ffffffc_y.raw is missing or truncated.");
  // Although 131071 bytes were read, a truncated buffer must not be passed on, nor may the earlier
  // content remain.
  EXPECT_TRUE(bytes.empty());
}

}  // namespace
}  // namespace tarvelo::formats
