// Ground heights from terrain tiles: the tile of a point, the bilinear height and its edges, the
// tiles that cannot be sampled, and the view's cache over a demo copy with a sloping tile.
#include <cmath>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>

#include "../train_view_fixture.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/viewer/train/ground/terrain_sample.h"

namespace tarvelo::viewer::testing {
namespace {

// A tile whose height is row + 0.01 column: a plane, so the bilinear blend is exact.
formats::TerrainTile sloping_tile(std::uint32_t n, float spacing) {
  formats::TerrainTile tile;
  tile.sample_count = n;
  tile.sample_size = spacing;
  tile.sample_scale = 0.01f;
  tile.sample_floor = 0.0f;
  for (std::uint32_t r = 0; r < n; ++r)
    for (std::uint32_t c = 0; c < n; ++c) tile.heights.push_back(static_cast<std::uint16_t>(r * 100 + c));
  return tile;
}

// Height at a point from the tile's centre, for a tile of 64 samples 32 m apart.
double plane(double x, double z) {
  const double gx = std::clamp((x + 1024) / 32, 0.0, 63.0);
  const double gz = std::clamp((1024 - z) / 32, 0.0, 63.0);
  return gz + 0.01 * gx;
}

TEST(TerrainHeight, TileOfAPoint) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double world;
    std::optional<std::int32_t> tile;
  } cases[] = {{0, 0},
               {1023.9, 0},
               {1024, 1},
               {-1024, 0},
               {-1024.1, -1},
               {3072, 2},
               {nan, std::nullopt},
               {1e300, std::nullopt},
               {-1e13, std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(terrain_tile_index(c.world), c.tile) << c.world;
}

TEST(TerrainHeight, BilinearInsideAndTheNearestEdgeOffTheGrid) {
  const formats::TerrainTile tile = sloping_tile(64, 32.0f);
  ASSERT_TRUE(usable_terrain_tile(tile));
  const struct {
    double x, z;
  } points[] = {{0, 0}, {100, -200}, {-1000, 1000}, {1023.9, 0}, {1000, 1020}, {5000, -5000}, {-3000, 3000}};
  for (const auto& p : points)
    EXPECT_NEAR(terrain_tile_height(tile, p.x, p.z), plane(p.x, p.z), 1e-4) << p.x << " " << p.z;
  // The top corner takes the last sample, not one past it.
  EXPECT_NEAR(terrain_tile_height(tile, 5000, -5000), 63.63, 1e-4);
}

TEST(TerrainHeight, TilesThatCannotBeSampled) {
  EXPECT_TRUE(usable_terrain_tile(sloping_tile(2, 10.0f)));
  formats::TerrainTile one = sloping_tile(1, 32.0f);
  formats::TerrainTile no_spacing = sloping_tile(4, 0.0f);
  formats::TerrainTile negative = sloping_tile(4, -2.0f);
  formats::TerrainTile endless = sloping_tile(4, std::numeric_limits<float>::infinity());
  formats::TerrainTile nan_spacing = sloping_tile(4, std::numeric_limits<float>::quiet_NaN());
  formats::TerrainTile short_heights = sloping_tile(4, 32.0f);
  short_heights.heights.pop_back();
  formats::TerrainTile failed = sloping_tile(4, 32.0f);
  failed.error = "the height buffer is short";
  for (const formats::TerrainTile* tile :
       {&one, &no_spacing, &negative, &endless, &nan_spacing, &short_heights, &failed})
    EXPECT_FALSE(usable_terrain_tile(*tile)) << tile->sample_count << " " << tile->sample_size;
}

void write_heights(const std::filesystem::path& root, const formats::TerrainTile& tile) {
  std::ofstream out(root / "ROUTES" / "Demo" / "TILES" / (formats::terrain_tile_name(0, 0) + "_y.raw"),
                    std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(tile.heights.data()),
            static_cast<std::streamsize>(tile.heights.size() * sizeof(std::uint16_t)));
}

TEST(TerrainHeight, TheViewReadsEachTileOnceAndAnswersInItsOwnFrame) {
  const std::filesystem::path root = demo_root().copy("terrain-slope");
  write_heights(root, sloping_tile(64, 32.0f));
  DemoView demo(root);
  TrainModel& view = *demo.view;
  view.route.move_origin({0, 0, 100.0, 5.0, -50.0});

  std::optional<float> h = view.ground.terrain_height(view, glm::vec3(0, 123, 0));
  ASSERT_TRUE(h);
  EXPECT_NEAR(*h, plane(100, -50) - 5.0, 1e-4);
  h = view.ground.terrain_height(view, glm::vec3(-300, 0, 700));
  ASSERT_TRUE(h);
  EXPECT_NEAR(*h, plane(-200, 650) - 5.0, 1e-4);
  // 1024 m east of the centre lies in the next tile, which is flat.
  h = view.ground.terrain_height(view, glm::vec3(924, 0, 0));
  ASSERT_TRUE(h);
  EXPECT_NEAR(*h, -5.0f, 1e-5);
  // No tile north of the line; a point that is no number has no tile.
  EXPECT_FALSE(view.ground.terrain_height(view, glm::vec3(0, 0, -3000)));
  EXPECT_FALSE(view.ground.terrain_height(view, glm::vec3(std::numeric_limits<float>::quiet_NaN(), 0, 0)));

  // A tile is read once: the view keeps the heights it first read, a new view reads the new ones.
  formats::TerrainTile flat = sloping_tile(64, 32.0f);
  std::fill(flat.heights.begin(), flat.heights.end(), std::uint16_t{0});
  write_heights(root, flat);
  EXPECT_NEAR(*view.ground.terrain_height(view, glm::vec3(0)), plane(100, -50) - 5.0, 1e-4);
  DemoView fresh(root);
  EXPECT_NEAR(*fresh.view->ground.terrain_height(*fresh.view, glm::vec3(0)), 0.0f, 1e-6);
}

TEST(TerrainHeight, TheDemoGroundFollowsItsLineUpTheGrade) {
  // The line climbs 1.5 m over the 300 m after its level start; the ground's 32 m samples miss
  // the two bends of the grade by up to 0.03 m.
  DemoView demo;
  for (const double offset : {40.0, 100.0, 200.0, 290.0, 310.0, 450.0, 590.0}) {
    ASSERT_NE(demo.place("Demo_Light", offset), 0u);
    const glm::vec3 track = demo.view->to_local(demo.view->units.back().current_positions[0][0].position());
    const std::optional<float> ground = demo.view->ground.terrain_height(*demo.view, track);
    ASSERT_TRUE(ground) << offset;
    EXPECT_NEAR(*ground, track.y, 0.035) << offset;
  }
}

TEST(TerrainHeight, ATileWithTooFewHeightsGivesNone) {
  const std::filesystem::path root = demo_root().copy("terrain-short");
  write_heights(root, sloping_tile(8, 32.0f));
  DemoView broken(root);
  EXPECT_FALSE(broken.view->ground.terrain_height(*broken.view, glm::vec3(0)));
  EXPECT_TRUE(broken.view->ground.terrain_height(*broken.view, glm::vec3(2048, 0, 0)))
      << "the next tile is whole";
}

}  // namespace
}  // namespace tarvelo::viewer::testing
