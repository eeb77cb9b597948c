// Ground heights for the built shapes: samples, neighbours across tile edges, the triangle split.

#include "built_route.h"

#include "tarvelo/renderer/terrain/terrain_sampler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::renderer {
namespace {

using testing::bumpy_sample;
using testing::ContentFolder;
using testing::vpath;

TEST(TerrainSampler, SamplesAndTheirNeighbours) {
  ContentFolder folder;
  testing::add_terrain(folder);
  TerrainSampler terrain(folder.mount(), vpath("ROUTES/R/TILES"));

  const std::optional<TerrainGrid> grid = terrain.grid(0, 0);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->spacing, 128.0);
  EXPECT_EQ(grid->samples, 16u);
  for (int row : {0, 5, 15})
    for (int column : {0, 9, 15}) EXPECT_EQ(terrain.sample(0, 0, row, column), bumpy_sample(row, column));
  EXPECT_EQ(terrain.sample(0, 0, 3, 16), 50.0f);                // east: tile (1, 0)
  EXPECT_EQ(terrain.sample(0, 0, 3, 40), std::nullopt);         // two tiles east: none there
  EXPECT_EQ(terrain.sample(1, 0, 2, -16), bumpy_sample(2, 0));  // west of (1, 0)
  EXPECT_EQ(terrain.sample(0, 0, 2, -1), std::nullopt);         // tile (-1, 0) is missing
  EXPECT_EQ(terrain.sample(0, 0, 16, 0), std::nullopt);         // south: tile (0, -1) is missing
  // North is tile (0, 1), whose grid differs: its samples cannot continue this one.
  EXPECT_EQ(terrain.sample(0, 0, -1, 0), std::nullopt);
  EXPECT_EQ(terrain.sample(0, 1, 3, 3), 20.0f);
  EXPECT_EQ(terrain.tile(7, 7), nullptr);
  EXPECT_EQ(terrain.grid(7, 7), std::nullopt);
}

TEST(TerrainSampler, HeightsFollowTheTriangleSplitOfEachCell) {
  ContentFolder folder;
  testing::add_terrain(folder);
  TerrainSampler terrain(folder.mount(), vpath("ROUTES/R/TILES"));
  // Sample (row, column) lies at x = 128 column - 1024, z = 1024 - 128 row.
  EXPECT_EQ(terrain.height_at(0, 0, -1024 + 128 * 4, 1024 - 128 * 6), bumpy_sample(6, 4));
  // Cell (0, 0), even: split from (0, 0) to (1, 1); heights 100, 126 / 114, 106.
  EXPECT_FLOAT_EQ(terrain.height_at(0, 0, -928, 992).value_or(-1), 114.5f);  // fx 0.75, fz 0.25
  EXPECT_FLOAT_EQ(terrain.height_at(0, 0, -992, 928).value_or(-1), 108.5f);  // fx 0.25, fz 0.75
  // Cell (0, 1), odd: split from (0, 2) to (1, 1); heights 126, 118 / 106, 132.
  EXPECT_FLOAT_EQ(terrain.height_at(0, 0, -864, 992).value_or(-1), 119.0f);  // fx 0.25, fz 0.25
  EXPECT_FLOAT_EQ(terrain.height_at(0, 0, -800, 928).value_or(-1), 122.0f);  // fx 0.75, fz 0.75
  // Points beyond the tile are looked up in the tile they fall in.
  EXPECT_EQ(terrain.height_at(0, 0, 1500, 0), 50.0f);
  EXPECT_FLOAT_EQ(terrain.height_at(1, 0, -2048 - 928, 992).value_or(-1), 114.5f);
  EXPECT_EQ(terrain.height_at(0, 0, -1500, 0), std::nullopt);
  EXPECT_EQ(terrain.height_at(0, 0, 1e300, 0), std::nullopt);
  EXPECT_EQ(terrain.height_at(0, 0, NAN, 0), std::nullopt);
}

}  // namespace
}  // namespace tarvelo::renderer
