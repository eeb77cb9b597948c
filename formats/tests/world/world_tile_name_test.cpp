/*
 * Checks the conversion between tile coordinates and world file names in both directions. A table
 * fixes what the parser accepts and refuses, and random tiles are then written as names and parsed
 * back, with and without a folder in front.
 */
#include "tarvelo/formats/world/world_tile_name.h"

#include <gtest/gtest.h>

#include <random>

using tarvelo::formats::parse_world_tile_name;
using tarvelo::formats::world_tile_file_name;
using tarvelo::formats::WorldTileCoords;

TEST(WorldTileName, NamesAndPaths) {
  // What follows the 15 characters of the tile name may be .w, .ws, a stream suffix or nothing.
  // The place of the first sign may hold a digit, as in w0000123, but the second sign is required.
  struct Case {
    const char* text;
    std::optional<WorldTileCoords> tile;
  } cases[] = {
      {"w+000000+000000.w", WorldTileCoords{0, 0}},
      {"w-000612+001498.w", WorldTileCoords{-612, 1498}},
      {"W+000001-000002", WorldTileCoords{1, -2}},
      {"w0000123+000000.w", WorldTileCoords{123, 0}},
      {"ROUTES/Demo/WORLD/w-000001+000001.w", WorldTileCoords{-1, 1}},
      {"C:\\Routes\\World\\w+000005-000007.ws", WorldTileCoords{5, -7}},
      {"w+000005-000007.w:stream", WorldTileCoords{5, -7}},
      {"w+00000+000000.w", std::nullopt},   // 14 characters
      {"x-000001+000001.w", std::nullopt},  // wrong letter
      {"w+000001*000001.w", std::nullopt},  // no sign at position 8
      {"w++00001+000001.w", std::nullopt},
      {"w+0000a1+000001.w", std::nullopt},
      {"w+000001+000001.w/", std::nullopt},
      {"..", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_world_tile_name(c.text), c.tile) << c.text;
  }
}

TEST(WorldTileName, ThousandRandomTilesRoundTrip) {
  std::mt19937 rng(20261216);
  // These bounds are the largest values that fit in six digits.
  std::uniform_int_distribution<int32_t> coord(-999999, 999999);
  for (int i = 0; i < 1000; ++i) {
    const WorldTileCoords tile{coord(rng), coord(rng)};
    const std::string name = world_tile_file_name(tile.x, tile.z);
    // One letter, two groups of a sign and six digits, and the two characters of .w make 1 + 14 +
    // 2 = 17.
    ASSERT_EQ(name.size(), 17u) << name;
    ASSERT_EQ(parse_world_tile_name(name), tile) << name;
    ASSERT_EQ(parse_world_tile_name("ROUTES/R/WORLD/" + name), tile) << name;
  }
  EXPECT_EQ(world_tile_file_name(0, -1), "w+000000-000001.w");
  // Beyond six digits the name grows and is refused.
  EXPECT_EQ(parse_world_tile_name(world_tile_file_name(1000000, 0)), std::nullopt);
}
