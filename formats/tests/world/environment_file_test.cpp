/*
 * Checks the environment reader at three depths: times as text, the tree of bracketed blocks, and
 * the typed result built from them. A fixture covers a full file, and short inline texts cover
 * defaults, missing blocks and extreme values. Expected times are seconds, negative when they fall
 * before midnight. The last tests read through the virtual file system and parse shortened copies
 * of the fixture.
 */
#include "tarvelo/formats/world/environment_file.h"

#include <gtest/gtest.h>

#include <climits>

#include "tarvelo/core/vfs.h"
#include "test_files.h"

namespace tarvelo::formats {
namespace {

// Parts weigh 3600, 60 and 1 from the left, so 12:30:15 is 43200 + 1800 + 15 = 45015 and a lone 59
// means hours. An unreadable part adds nothing but keeps its place, as in 7:xx:10, and a fourth
// part is ignored. 596524 hours are 2147486400 seconds, just over INT32_MAX, so the sum is held
// there.
TEST(TimeSeconds, ReadsPartsAndSaturates) {
  struct Case {
    const char* text;
    int32_t seconds;
  } cases[] = {
      {"12:30:15", 45015},
      {"06:00", 21600},
      {"12:30", 45000},
      {"-1:00:00", -3600},
      {"7:xx:10", 25210},
      {"1:2:3:4", 3723},
      {"", 0},
      {"+5", 0},
      {"::", 0},
      {"59", 212400},
      // A part beyond 32 bits adds nothing; sums beyond the range saturate.
      {"99999999999", 0},
      {"596524:00:00", INT32_MAX},
      {"2147483647:2147483647:2147483647", INT32_MAX},
      {"-2147483648:-2147483648:-2147483648", INT32_MIN},
      {"0:0:2147483647", INT32_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_time_seconds(c.text), c.seconds) << c.text;
}

TEST(EnvironmentTree, WordsBeforeBracketsNameBlocks) {
  std::string error;
  // A word becomes a block's name when a bracket follows it; otherwise it is a value of the block
  // around it. So a leaves the root's values, while tail, after the closing bracket, joins them.
  // The quoted text stays one value, and the second inner bracket has no word before it and gets
  // an empty name.
  const auto root = build_environment_tree("SIMIS header a ( b \"c d\" e ( ) ( x ) ) tail", &error);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->values, (std::vector<std::string>{"SIMIS", "header", "tail"}));
  ASSERT_EQ(root->children.size(), 1u);
  const EnvironmentBlock& a = root->children[0];
  EXPECT_EQ(a.name, "a");
  EXPECT_EQ(a.values, (std::vector<std::string>{"b", "c d"}));
  ASSERT_EQ(a.children.size(), 2u);
  EXPECT_EQ(a.children[0].name, "e");
  EXPECT_EQ(a.children[1].name, "");
  EXPECT_EQ(a.children[1].values, (std::vector<std::string>{"x"}));
  // find ignores case and returns a pointer into the tree itself, not a copy.
  EXPECT_EQ(root->find("A"), &a);

  // Unclosed blocks end with the text; the last word is kept.
  const auto open = build_environment_tree("a ( b ( c", &error);
  ASSERT_TRUE(open);
  EXPECT_EQ(open->children.at(0).children.at(0).values, (std::vector<std::string>{"c"}));

  // Deep nesting is refused instead of exhausting the stack.
  std::string deep;
  // Far beyond the limit of 256, so a reader that recursed without counting would be likely to run
  // out of stack here.
  for (int i = 0; i < 100000; ++i) deep += "a ( ";
  EXPECT_FALSE(build_environment_tree(deep, &error));
  EXPECT_EQ(error, "blocks nested deeper than 256 levels");
}

TEST(EnvironmentFile, ReadsTheSample) {
  const EnvironmentFile env = parse_environment(testing::read_fixture("env/sample.env"));
  ASSERT_EQ(env.error, "");
  EXPECT_EQ(env.fog_distance, 2500.5f);
  EXPECT_EQ(env.fog_day_colour, 0xff80c0e0u);
  EXPECT_EQ(env.fog_night_colour, 0u);
  EXPECT_EQ(env.ambient_light, 0x40404040u);
  EXPECT_EQ(env.sky_layers_behind_satellites, 1);  // the low 16 bits of 65537

  ASSERT_EQ(env.sky_layers.size(), 2u);
  const SkyLayer& layer = env.sky_layers[0];
  // 20:00 is 72000 seconds; less one day it is -14400. With that shift the four times run in
  // order: -14400, -10800, 18000, 21600.
  EXPECT_EQ(layer.fade_in_start, 72000 - 86400);
  EXPECT_EQ(layer.fade_in_end, -10800);
  EXPECT_EQ(layer.fade_out_start, 18000);
  EXPECT_EQ(layer.fade_out_end, 21600);
  EXPECT_EQ(layer.top_faces, 8);
  EXPECT_EQ(layer.top_radius, 6000);
  EXPECT_EQ(layer.top_height, -2);
  ASSERT_EQ(layer.edge_steps.size(), 2u);
  EXPECT_EQ(layer.edge_steps[1].height, 20);
  EXPECT_EQ(layer.edge_steps[1].radius, 200);
  const SkyLayer& no_fadeout = env.sky_layers[1];
  EXPECT_EQ(no_fadeout.fade_in_start, 0);
  EXPECT_EQ(no_fadeout.fade_in_end, 0);

  const AnimatedShader& shader = layer.shader;
  EXPECT_EQ(shader.frame_length, 0.25f);
  EXPECT_EQ(shader.shader, "SkyShader");  // not the one inside a frame
  EXPECT_EQ(shader.texture, "clouds.ace");
  EXPECT_EQ(shader.texture_slot_value, 2);
  ASSERT_EQ(shader.frames.size(), 2u);
  EXPECT_TRUE(shader.frames[0].has_uv_tiles);
  EXPECT_EQ(shader.frames[0].uv_tiles, (std::array<float, 2>{4, 1}));
  EXPECT_FALSE(shader.frames[0].has_uv_stamp);
  // The default stamp spans 0 to 1, and has_uv_stamp tells it from one that was read. The stamp of
  // the second frame ends in 0, 0, so that default does not show through there.
  EXPECT_EQ(shader.frames[0].uv_stamp, (std::array<float, 4>{0, 0, 1, 1}));
  EXPECT_TRUE(shader.frames[1].has_uv_scroll);
  EXPECT_EQ(shader.frames[1].uv_scroll, (std::array<float, 2>{0.5f, -0.5f}));
  EXPECT_EQ(shader.frames[1].uv_stamp, (std::array<float, 4>{0.1f, 0.2f, 0, 0}));

  // The moon came first in the file; the light-giving sun is put first.
  ASSERT_EQ(env.satellites.size(), 2u);
  const SkySatellite& sun = env.satellites[0];
  const SkySatellite& moon = env.satellites[1];
  EXPECT_EQ(sun.shader.shader, "Sun");
  EXPECT_EQ(sun.shader.texture, "sun.ace");
  EXPECT_EQ(sun.shader.texture_slot_value, 1);
  EXPECT_TRUE(sun.gives_light);
  // 23400 is 06:30 and 71130 is 19:45:30, both on the same day.
  EXPECT_EQ(sun.rise_time, 23400);
  EXPECT_EQ(sun.set_time, 71130);
  EXPECT_EQ(sun.ambient_colours, (std::array<uint32_t, 3>{0, 0, 0x00ffffff}));
  EXPECT_EQ(moon.shader.shader, "Moon");
  EXPECT_FALSE(moon.gives_light);  // 0.9 truncates to 0
  EXPECT_EQ(moon.low_scale, 12);
  // The moon rises at 18:00, which is 64800 - 86400 = -21600, so that its rise comes before its
  // set at 06:00.
  EXPECT_EQ(moon.rise_time, -21600);
  EXPECT_EQ(moon.set_time, 21600);
  EXPECT_EQ(moon.direct_colours[0], 0xff000001u);

  ASSERT_TRUE(env.water);
  EXPECT_EQ(env.water->wave_height, 0.5f);
  EXPECT_EQ(env.water->wave_speed, 1.5f);
  ASSERT_EQ(env.water->layers.size(), 1u);
  EXPECT_EQ(env.water->layers[0].height, 0.25f);
  EXPECT_TRUE(env.water->layers[0].sky_reflection);

  ASSERT_TRUE(env.precipitation);
  EXPECT_TRUE(env.precipitation->snow);
  EXPECT_EQ(env.precipitation->density, 1024);
  EXPECT_EQ(env.precipitation->speed, 2.5f);

  ASSERT_EQ(env.wind_layers.size(), 1u);
  EXPECT_EQ(env.wind_layers[0].max_height, 120.0f);
  EXPECT_EQ(env.wind_layers[0].direction, (std::array<float, 3>{1, 0, -1}));
  EXPECT_EQ(env.wind_layers[0].speed, 3.0f);
  EXPECT_EQ(env.wind_layers[0].turbulence, 0.1f);
}

TEST(EnvironmentFile, SmallCases) {
  const EnvironmentFile no_sky =
      parse_environment("world ( world_fog_distance ( 10 ) world_fog_day_colour ( ) )");
  // An error does not clear what was read: the fog distance is still there. The colour's empty
  // brackets give 0.
  EXPECT_EQ(no_sky.error, "Environment file has no world_sky block.");
  EXPECT_EQ(no_sky.fog_distance, 10.0f);
  EXPECT_EQ(no_sky.fog_day_colour, 0u);

  // The surplus closing bracket ends the root, so the world block behind it is never seen.
  EXPECT_EQ(parse_environment("x ( ) ) world ( world_sky ( ) )").error,
            "Environment file has no world block.");
  // A byte order mark plus one byte makes three bytes, which cannot be whole 16-bit units.
  EXPECT_EQ(parse_environment("\xFF\xFE\x41").error, "UTF-16LE file has an odd byte count.");

  // The layer count of 0 wins over the layer block that follows it, so the list stays empty.
  // Density 1024 and speed 5 are the defaults for precipitation that gives just its type, and
  // ambient_light stays unset when its block is absent.
  const EnvironmentFile water = parse_environment(
      "world ( world_sky ( ) world_water ( world_water_layers ( 0 world_water_layer ( ) ) )"
      " world_precipitation ( world_precipitation_type ( rain ) ) )");
  ASSERT_EQ(water.error, "");
  ASSERT_TRUE(water.water);
  EXPECT_TRUE(water.water->layers.empty());
  ASSERT_TRUE(water.precipitation);
  EXPECT_FALSE(water.precipitation->snow);
  EXPECT_EQ(water.precipitation->density, 1024);
  EXPECT_EQ(water.precipitation->speed, 5.0f);
  EXPECT_FALSE(water.ambient_light);

  // Three satellites, the second and third giving light: the last of them ends first.
  const EnvironmentFile three = parse_environment(
      "world ( world_sky ( world_sky_satellites ( 3"
      " world_sky_satellite ( world_sky_satellite_low_scale ( 1 ) )"
      " world_sky_satellite ( world_sky_satellite_low_scale ( 2 ) world_sky_satellite_light ( 1 ) )"
      " world_sky_satellite ( world_sky_satellite_low_scale ( 3 ) world_sky_satellite_light ( 1 ) ) ) ) )");
  // Each light-giving satellite changes places with the first one, in file order. 1, 2, 3 becomes
  // 2, 1, 3 and then 3, 1, 2; moving to the front by shifting the others would give 3, 2, 1.
  ASSERT_EQ(three.satellites.size(), 3u);
  EXPECT_EQ(three.satellites[0].low_scale, 3);
  EXPECT_EQ(three.satellites[1].low_scale, 1);
  EXPECT_EQ(three.satellites[2].low_scale, 2);

  // Unwrapping a time at the bottom of the range stays inside it.
  const EnvironmentFile extreme = parse_environment(
      "world ( world_sky ( world_sky_layers ( world_sky_layer ("
      " world_sky_layer_fadein ( -596523:00:00 0 ) world_sky_layer_fadeout ( -596524:00:00 596524:00:00 ) ) "
      ") ) )");
  ASSERT_EQ(extreme.sky_layers.size(), 1u);
  // -596523 hours are -2147482800 seconds, 848 above INT32_MIN, so taking off a day of 86400 would
  // overflow. The result is held at the minimum.
  EXPECT_EQ(extreme.sky_layers[0].fade_in_start, INT32_MIN);
  EXPECT_EQ(extreme.sky_layers[0].fade_out_start, INT32_MIN);
  EXPECT_EQ(extreme.sky_layers[0].fade_out_end, INT32_MAX);
}

TEST(EnvironmentFile, LoadsThroughTheContentFileSystem) {
  core::Vfs vfs;
  vfs.mount_folder(testing::fixture_path(""), core::MountOptions{});
  vfs.rebuild_index();
  // The request differs in case from the fixture's path and still finds it. For a missing file the
  // error comes back in the result and names the path asked for.
  EXPECT_EQ(load_environment(vfs, *core::VirtualPath::parse("ENV/Sample.env")).fog_distance, 2500.5f);
  EXPECT_EQ(load_environment(vfs, *core::VirtualPath::parse("env/none.env")).error,
            "Not found: env/none.env");
}

}  // namespace
}  // namespace tarvelo::formats

namespace tarvelo::formats {
namespace {

TEST(EnvironmentFile, TruncatedFixtureStaysInBounds) {
  const std::string good = testing::read_fixture("env/sample.env");
  size_t layers = 0;
  // Parses prefixes of growing length in steps of three bytes, so cuts fall inside words, numbers
  // and brackets. Errors are not compared; the layers are summed so that the check below shows
  // some prefixes got as far as the sky layers.
  for (size_t n = 0; n <= good.size(); n += 3)
    layers += parse_environment(std::string_view(good).substr(0, n)).sky_layers.size();
  EXPECT_GT(layers, 0u);
}

}  // namespace
}  // namespace tarvelo::formats
