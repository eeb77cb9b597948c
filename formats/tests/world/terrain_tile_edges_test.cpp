// The edge reader against the whole tile reader: the same edges and the same errors, for good,
// damaged and missing tiles.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

// Tells a file that cannot be opened, which gives nullopt, from an empty one, which gives an empty
// string.
std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The edges are checked twice: against terrain_tile_edges of the whole tile, and directly against
// its heights. On error both edges must be empty, even if the whole reader kept some heights.
void expect_same_edges(const TerrainTileEdges& read, const TerrainTile& whole) {
  EXPECT_EQ(read.error, whole.error);
  const TerrainTileEdges expected = terrain_tile_edges(whole);
  EXPECT_EQ(read.error, expected.error);
  EXPECT_EQ(read.north, expected.north);
  EXPECT_EQ(read.west, expected.west);
  if (read.error.empty()) {
    EXPECT_EQ(read.sample_count, whole.sample_count);
    EXPECT_EQ(read.sample_floor, whole.sample_floor);
    EXPECT_EQ(read.sample_scale, whole.sample_scale);
    // Must stop on a mismatch, since the loop indexes north by the whole tile's count.
    ASSERT_EQ(read.north.size(), whole.sample_count);
    for (uint32_t k = 0; k < whole.sample_count; ++k) {
      EXPECT_EQ(read.north[k], whole.heights[k]);
      // Heights are stored row by row: north is the first row and west the first value of each
      // row, at k * sample_count.
      EXPECT_EQ(read.west[k], whole.heights[size_t(k) * whole.sample_count]);
    }
  } else {
    EXPECT_TRUE(read.north.empty());
    EXPECT_TRUE(read.west.empty());
  }
}

TEST(TerrainTileEdges, AsTheWholeReaderThroughTheContentFileSystem) {
  core::Vfs vfs;
  vfs.mount_folder(testing::fixture_path("terrain"), core::MountOptions{});
  vfs.rebuild_index();
  struct Case {
    const char* folder;
    int32_t x, z;
  } cases[] = {
      {"full", 0, 0},      // a good tile
      {"named", 1, 2},     // heights read, but a patch is damaged
      {"escape", -1, -1},  // its height buffer climbs above the root
      {"nowhere", 0, 0},   // no tile at all
      {"bad", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    const core::VirtualPath folder = *core::VirtualPath::parse(c.folder);
    expect_same_edges(read_terrain_tile_edges(vfs, folder, c.x, c.z),
                      read_terrain_tile(vfs, folder, c.x, c.z));
  }
  // The loop above would also pass if both readers failed alike, so the good tile is checked by
  // itself.
  const TerrainTileEdges full = read_terrain_tile_edges(vfs, *core::VirtualPath::parse("full"), 0, 0);
  EXPECT_EQ(full.error, "");
  EXPECT_EQ(full.north.size(), 17u);
}

TEST(TerrainTileEdges, TruncatedAndOddHeightBuffers) {
  const std::string terrain = *read_file(testing::fixture_path("terrain/grids/count256.t"));
  // 131072 bytes are 256 * 256 samples of two bytes. The other sizes are one byte short, three
  // bytes over, and 0, for which the reader below reports no height file.
  for (size_t size : {size_t(0), size_t(131071), size_t(131072), size_t(131075)}) {
    SCOPED_TRACE(size);
    std::string heights(size, '\0');
    // i * 7 repeats every 256 bytes, so rows of 512 bytes would all be equal; adding the row
    // number i / 512 makes neighbouring rows differ and exposes a west edge read from the wrong
    // row.
    for (size_t i = 0; i < size; ++i) heights[i] = char(i * 7 + i / 512);
    const TerrainFileReader reader = [&](const std::string& name) -> std::optional<std::string> {
      if (name == "-7ffffffc.t") return terrain;
      if (name == "-7ffffffc_y.raw" && size != 0) return heights;
      return std::nullopt;
    };
    expect_same_edges(load_terrain_tile_edges(reader, 0, 0), load_terrain_tile(reader, 0, 0));
  }
}

}  // namespace
}  // namespace tarvelo::formats
