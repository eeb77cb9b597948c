// The route scene's frame rules and its loading report, with fake counters and a fake clock.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/renderer/effects/light_rings.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/scene/route_loading_report.h"
#include "tarvelo/viewer/scenes/scene/route_scene.h"
#include "tarvelo/viewer/scenes/scene/route_scene_rules.h"
#include "tarvelo/viewer/scenes/scene/route_statistics.h"
#include "tarvelo/viewer/scenes/scene/scene_activity_world.h"

namespace tarvelo::viewer {
namespace {

// The comparison is with the whole string: "00" and " 0" both read as zero to a person but leave
// the toggle on, as do an empty value and an unset one.
TEST(RouteSceneRules, WorldTogglesAreOffOnlyForExactlyZero) {
  EXPECT_FALSE(world_toggle_on(std::string("0")));
  for (const char* on : {"00", "false", "", "1", " 0"}) EXPECT_TRUE(world_toggle_on(std::string(on))) << on;
  EXPECT_TRUE(world_toggle_on(std::nullopt));
}

// A name without any separator goes into the folder and gets the .situation extension, replacing
// one it already has, so "old.txt" becomes "old.situation". A forward slash or a backslash in the
// name marks it as a path, which comes back unchanged.
TEST(RouteSceneRules, BareSituationNamesLieInTheRoutesFolder) {
  const std::filesystem::path folder = "/s/situations/Demo";
  EXPECT_EQ(resolve_situation_path("morning", folder), folder / "morning.situation");
  EXPECT_EQ(resolve_situation_path("old.txt", folder), folder / "old.situation");
  EXPECT_EQ(resolve_situation_path("D:/saves/a.situation", folder),
            std::filesystem::path("D:/saves/a.situation"));
  EXPECT_EQ(resolve_situation_path("saves\\a.situation", folder),
            std::filesystem::path("saves\\a.situation"));
}

// Reaching 1000 m on x or z is enough, and both axes then move by their own rounded amount:
// -1500.5 gives -1501 and 20.4 gives 20, although 20 m alone would not start a shift. The height
// stays out of it, so the y of the shift is 0.
TEST(RouteSceneRules, TheFrameMovesInWholeMetresFrom1000mOn) {
  EXPECT_FALSE(rebase_shift({999.9f, 5.0f, -999.9f}));
  const std::optional<glm::vec3> shift = rebase_shift({1000.0f, 5.0f, 0.0f});
  ASSERT_TRUE(shift);
  EXPECT_EQ(*shift, glm::vec3(1000.0f, 0.0f, 0.0f));
  EXPECT_EQ(*rebase_shift({-1500.5f, 0.0f, 20.4f}), glm::vec3(-1501.0f, 0.0f, 20.0f));

  // The shift is subtracted from the eye and the target alike: 1000 - 1000 = 0 and 1010 - 1000 =
  // 10. Moving just one of them would turn or stretch the view at each rebase.
  ViewerCamera camera;
  camera.fly_position = {1000.0f, 30.0f, 0.0f};
  camera.target = {1010.0f, 0.0f, 5.0f};
  shift_camera(camera, *shift);
  EXPECT_EQ(camera.fly_position, glm::vec3(0.0f, 30.0f, 0.0f));
  EXPECT_EQ(camera.target, glm::vec3(10.0f, 0.0f, 5.0f));

  // A view that read "nan" never moves the frame.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // The 5000 m on the other axis would call for a shift by itself, so these two lines show that
  // one NaN stops the whole shift, even in the height, which is never shifted. Infinity needs the
  // same refusal because it does pass a "1000 or more" comparison.
  EXPECT_FALSE(rebase_shift({nan, 0.0f, 5000.0f}));
  EXPECT_FALSE(rebase_shift({5000.0f, nan, 0.0f}));
  EXPECT_FALSE(rebase_shift({inf, 0.0f, 0.0f}));
}

TEST(RouteSceneRules, TheCursorRayThroughTheLastView) {
  ViewerCamera camera;
  camera.flying = true;
  camera.fly_position = {5.0f, 2.0f, -3.0f};
  camera.yaw = 0.0f;
  camera.pitch = 0.0f;
  // The ray is worked out from the combined matrix of the last view, so the projection's values
  // matter below: a vertical field of view of 1 radian puts the top edge 0.5 radians above the
  // centre, where a unit ray has y = sin(0.5), about 0.479.
  const glm::mat4 vp = reverse_depth_projection(1.0f, 1.5f, 0.1f, 1000.0f) * camera.view_matrix();
  const std::optional<glm::vec3> centre = cursor_ray(vp, camera.eye(), {0.0f, 0.0f});
  ASSERT_TRUE(centre);
  EXPECT_NEAR(glm::distance(*centre, camera.forward()), 0.0f, 1e-4f);
  const std::optional<glm::vec3> up = cursor_ray(vp, camera.eye(), {0.0f, 1.0f});
  ASSERT_TRUE(up);
  EXPECT_NEAR(up->y, std::sin(0.5f), 1e-3f);  // half the field of view above
  // A matrix of zeros has no inverse, so there is no ray to give; callers have to handle the empty
  // result.
  EXPECT_FALSE(cursor_ray(glm::mat4(0.0f), camera.eye(), {0.0f, 0.0f}));
}

TEST(RouteSceneRules, SkyCoverDriftAndTaskLimits) {
  // A negative setting means that the cover follows the weather number. Zero is a real setting, a
  // clear sky, and wins over weather 2.
  EXPECT_FLOAT_EQ(sky_cloud_cover(-1.0f, 2), 0.92f);
  EXPECT_FLOAT_EQ(sky_cloud_cover(-1.0f, 1), 0.85f);
  EXPECT_FLOAT_EQ(sky_cloud_cover(-1.0f, 0), 0.42f);
  EXPECT_FLOAT_EQ(sky_cloud_cover(0.0f, 2), 0.0f);
  // The drift is direction times speed times 3. Without wind, or when the product is shorter than
  // 3, the fixed drift (4, 1.5) is used, so the clouds keep moving in calm air.
  EXPECT_EQ(sky_wind_drift(std::nullopt, 0.0f), glm::vec2(4.0f, 1.5f));
  EXPECT_EQ(sky_wind_drift(glm::vec2(1.0f, 0.0f), 0.5f), glm::vec2(4.0f, 1.5f));  // 1.5 < 3
  EXPECT_EQ(sky_wind_drift(glm::vec2(0.0f, 1.0f), 2.0f), glm::vec2(0.0f, 6.0f));

  // With the first flag set and the second clear, the limit is 4 even for a third argument of 32.
  // The other combinations follow that argument, 18 for 32 and 6 for 8, but a small value such as
  // 2 still gives 4.
  EXPECT_EQ(model_task_limit(true, false, 32), 4u);
  EXPECT_EQ(model_task_limit(false, false, 32), 18u);
  EXPECT_EQ(model_task_limit(true, true, 8), 6u);
  EXPECT_EQ(model_task_limit(false, false, 2), 4u);
  EXPECT_EQ(model_creation_limit(true, false), 2u);
  EXPECT_EQ(model_creation_limit(true, true), 4u);
  EXPECT_EQ(model_creation_limit(false, false), 4u);
}

TEST(RouteSceneRules, TheOwnSkysSunFollowsTheFirstSatelliteWhileItIsShown) {
  renderer::SkyEnvironment state;
  // The directions come out of sines and cosines in float, so they are compared by distance and
  // not for equality.
  auto near = [](glm::vec3 a, glm::vec3 b) { return glm::distance(a, b) < 1e-5f; };
  // No satellite: azimuth 0, 30 degrees under the horizon.
  EXPECT_TRUE(near(sky_sun_direction(state), glm::vec3(0.0f, -0.5f, std::sqrt(3.0f) / 2.0f)));
  renderer::SatelliteState sun;
  sun.visible = true;
  sun.azimuth = 90.0f;
  sun.elevation = 30.0f;
  renderer::SatelliteState moon = sun;
  // The moon stands opposite the sun, so taking the wrong satellite would flip the sign of x.
  moon.azimuth = 270.0f;
  state.satellites = {sun, moon};
  EXPECT_TRUE(near(sky_sun_direction(state), glm::vec3(-std::sqrt(3.0f) / 2.0f, 0.5f, 0.0f)));
  // The sky wants the direction towards the sun, while light_direction gives the way the light
  // travels, hence the minus sign.
  EXPECT_TRUE(near(sky_sun_direction(state), -renderer::light_direction(90.0f, 30.0f)));
  // Set, the sun keeps its azimuth but stands at -30 degrees, whatever the moon does.
  state.satellites[0].visible = false;
  EXPECT_TRUE(near(sky_sun_direction(state), glm::vec3(-std::sqrt(3.0f) / 2.0f, -0.5f, 0.0f)));
}

TEST(RouteSceneRules, TheOwnSkysInputFromTheSkyStateTheWeatherAndTheWind) {
  renderer::SkyEnvironment state;
  SkyFrame frame;
  frame.eye = {-5, 3, 10.5, 123.25, -7.0};
  frame.weather = 2;  // rain, the cover following the weather
  frame.dt = 0.05f;
  frame.time_speed = 2.0f;
  renderer::SkyInput in = sky_input(state, frame);
  EXPECT_FLOAT_EQ(in.cover, 0.92f);
  EXPECT_EQ(in.eye_height, 123.25f);
  // The eye is given as tile and offset, and tiles are 2048 m wide: -5 * 2048 + 10.5 = -10229.5.
  // The clouds need this place on the whole route; the offset alone would jump at each tile edge.
  EXPECT_EQ(in.eye_x, -5 * 2048.0 + 10.5);
  EXPECT_EQ(in.eye_z, 3 * 2048.0 - 7.0);
  EXPECT_EQ(in.wind_x, 4.0f);  // no environment file
  EXPECT_EQ(in.wind_z, 1.5f);
  // Frame time times clock speed: 0.05 * 2 = 0.1.
  EXPECT_FLOAT_EQ(in.dt, 0.1f);
  EXPECT_EQ(in.sun, sky_sun_direction(state));

  frame.setting_cover = 0.0f;  // the setting fixed at 0 %
  EXPECT_EQ(sky_input(state, frame).cover, 0.0f);

  formats::EnvironmentFile file;
  // The frame holds a pointer, so the wind layers put into the file further down reach the next
  // sky_input without setting it again. The file has to outlive the frame's use.
  frame.file = &file;
  in = sky_input(state, frame);
  EXPECT_EQ(glm::vec2(in.wind_x, in.wind_z), glm::vec2(4.0f, 1.5f));  // a file without wind
  formats::WindLayer first;
  first.direction = {0.6f, 0.5f, -0.8f};
  first.speed = 5.0f;
  formats::WindLayer second;
  second.direction = {1.0f, 0.0f, 0.0f};
  // Ten times the first layer's speed, so that any share of this layer in the result would show.
  second.speed = 50.0f;
  file.wind_layers = {first, second};
  in = sky_input(state, frame);
  // 0.6 * 5 * 3 = 9 and -0.8 * 5 * 3 = -12, the same factor 3 as in sky_wind_drift.
  EXPECT_NEAR(in.wind_x, 9.0f, 1e-5f);  // the first layer, its height part left out
  EXPECT_NEAR(in.wind_z, -12.0f, 1e-5f);

  // The clouds run with the clock, up to 60 times as fast.
  frame.time_speed = 1000.0f;
  // The speed of 1000 is cut to 60, and 0.05 * 60 = 3 seconds. A clock running backwards gives 0,
  // so the clouds stand still instead of going back.
  EXPECT_FLOAT_EQ(sky_input(state, frame).dt, 3.0f);
  frame.time_speed = -1.0f;
  EXPECT_EQ(sky_input(state, frame).dt, 0.0f);
}

TEST(RouteSceneRules, TheOwnSkyIsActiveOnlyWithTheSkyItsStateAndTheSetting) {
  EXPECT_TRUE(own_sky_active(true, true, true));
  EXPECT_FALSE(own_sky_active(false, true, true));
  EXPECT_FALSE(own_sky_active(true, false, true));
  EXPECT_FALSE(own_sky_active(true, true, false));
}

TEST(RouteSceneRules, ShadowFocusOnTheGroundAhead) {
  const GroundHeight none = [](const glm::vec3&) { return std::optional<float>(); };
  FocusSphere f =
      shadow_focus_ahead({0.0f, 2.0f, 0.0f}, glm::normalize(glm::vec3(0.0f, -0.005f, -1.0f)), none);
  // This nearly level view without ground is treated as a distance d of 40 m: the centre lies at
  // 0.6 * 40 = 24 and the radius is 35. The radii in this test fit 15 + d / 2 with 25 as the
  // least: 10 m gives 25 and 200 m gives 115.
  EXPECT_NEAR(glm::length(f.centre - glm::vec3(0.0f, 2.0f, 0.0f)), 24.0f, 1e-4f);
  EXPECT_FLOAT_EQ(f.radius, 35.0f);
  EXPECT_EQ(f.axis, glm::vec3(0.0f, 0.0f, 1.0f)) << "the map's up";

  const GroundHeight ten_below = [](const glm::vec3&) { return std::optional<float>(-10.0f); };
  f = shadow_focus_ahead({0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, ten_below);
  EXPECT_NEAR(f.centre.y, -6.0f, 1e-4f);  // 0.6 x d with d = 10
  EXPECT_FLOAT_EQ(f.radius, 25.0f);

  // No ground at all: the march stops at 200 m.
  f = shadow_focus_ahead({0.0f, 0.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, none);
  EXPECT_FLOAT_EQ(f.radius, 115.0f);
}

TEST(RouteSceneRules, TerrainHeightUnderAPoint) {
  formats::TerrainTile tile;
  tile.sample_count = 4;
  tile.sample_size = 512.0f;  // the tile spans -1024..1024
  tile.sample_floor = 100.0f;
  tile.sample_scale = 0.5f;
  tile.heights.assign(16, 0);
  tile.heights[1 * 4 + 2] = 40;  // row 1 (z from 512 down), column 2 (x from 0)
  // The column is (10 + 1024) / 512, cut to 2, and the row (1024 - 500) / 512, cut to 1, which
  // finds the sample of 40. Its height is 100 + 40 * 0.5 = 120, and the last argument, 20, is
  // taken off, leaving 100.
  EXPECT_FLOAT_EQ(terrain_height_at(tile, 10.0, 500.0, 20.0), 100.0f);
  EXPECT_FLOAT_EQ(terrain_height_at(tile, -5000.0, 5000.0, 0.0), 100.0f);  // clamped to a corner
  // A tile without samples gives plain 0, not 0 less the last argument.
  EXPECT_FLOAT_EQ(terrain_height_at(formats::TerrainTile{}, 0.0, 0.0, 5.0), 0.0f);
  tile.heights[0] = 10;
  // NaN must not become an index. It ends at column 0, and z = 5000 is clamped to row 0, so the
  // corner sample answers: 100 + 10 * 0.5 = 105.
  EXPECT_FLOAT_EQ(terrain_height_at(tile, std::nan(""), 5000.0, 0.0), 105.0f);
}

// The report over a fake clock: nanoseconds from the start. Like the scene, it sends the frame
// asked for unseen before the next, unless told not to, and counts the waits for the GPU.
struct Loading {
  SceneStatus status{false, false, true, 0.0f, "Loading the route", "Demo"};
  LoadingCounters counters;
  std::string out;
  bool draws_unseen = true;
  int waits = 0;
  void frame(const LoadingCounts& counts, double seconds) {
    advance_loading(status, counters, counts, std::int64_t(seconds * 1e9), out, [this] { ++waits; });
    // This is set after advance_loading has returned, so the rules learn of the sent frame on the
    // next call at the earliest.
    if (draws_unseen && status.draw_unseen) counters.unseen_frame_sent = true;
  }
};

// Everything but the tiles keeps its default, which stands for a settled train with no shapes
// outstanding. tiles(0) is therefore a quiet frame.
LoadingCounts tiles(std::uint64_t n) {
  LoadingCounts c;
  c.tiles = n;
  return c;
}

TEST(RouteLoadingReport, TheBarNeverFallsAndTheSceneIsReadyAfterFiveQuietFramesAndTheFrameDrawnUnseen) {
  Loading l;
  l.frame(tiles(10), 0.1);
  EXPECT_FLOAT_EQ(l.status.progress, 0.1f);
  EXPECT_FALSE(l.status.draw_unseen);
  l.frame(tiles(3), 0.2);
  // The bar starts at 0.1 and fills the other 0.9 by the share done of the highest count seen: 3
  // left of 10 is 0.7. With 9 left it would fall to 0.19, so the old value is kept.
  EXPECT_FLOAT_EQ(l.status.progress, 0.1f + 0.9f * 0.7f);
  l.frame(tiles(9), 0.3);  // new tiles started: the bar stays
  EXPECT_FLOAT_EQ(l.status.progress, 0.1f + 0.9f * 0.7f);
  l.frame(tiles(0), 1.0);  // the first quiet frame asks for the frame drawn unseen, once
  EXPECT_TRUE(l.status.draw_unseen);
  for (int i = 1; i < 4; ++i) {
    l.frame(tiles(0), 1.0 + i);
    EXPECT_FALSE(l.status.draw_unseen) << i;
    EXPECT_FALSE(l.status.ready) << i;
  }
  // Four quiet frames have passed by now. Had the count not gone back to zero, the next quiet
  // frame would already make the scene ready.
  l.frame(tiles(1), 4.5);  // busy again: the count starts again and another frame is asked for
  EXPECT_FALSE(l.status.draw_unseen);
  l.frame(tiles(0), 4.6);
  EXPECT_TRUE(l.status.draw_unseen);
  for (int i = 0; i < 3; ++i) l.frame(tiles(0), 4.6);
  EXPECT_FALSE(l.status.ready);
  EXPECT_TRUE(l.status.hold_clock);
  EXPECT_EQ(l.waits, 0);   // the GPU builds while the quiet frames are counted
  l.frame(tiles(0), 4.7);  // the fifth waits for the GPU's frame
  EXPECT_EQ(l.waits, 1);
  EXPECT_TRUE(l.status.ready);
  EXPECT_FALSE(l.status.draw_unseen);
  EXPECT_FALSE(l.status.hold_clock);
  EXPECT_FLOAT_EQ(l.status.progress, 1.0f);
  EXPECT_EQ(l.out, "loading: done in 4.7 s\n");
  l.frame(tiles(5), 200.0);  // nothing once ready
  EXPECT_EQ(l.out, "loading: done in 4.7 s\n");
  EXPECT_EQ(l.waits, 1);

  // A window that cannot draw the frame asked for does not keep the loading screen for good.
  Loading minimised;
  minimised.draws_unseen = false;
  // Since unseen_frame_sent stays false, the fifth quiet frame is not enough here. The thirtieth
  // ends the loading anyway, without a wait for the GPU, as no frame was sent to wait for.
  for (int i = 0; i < 29; ++i) minimised.frame(tiles(0), 1.0);
  EXPECT_FALSE(minimised.status.ready);
  minimised.frame(tiles(0), 1.5);
  EXPECT_TRUE(minimised.status.ready);
  EXPECT_FALSE(minimised.status.draw_unseen);
  EXPECT_EQ(minimised.waits, 0);
}

// Renderers still compiling their pipelines keep the scene loading, though the lines name only
// what the content streams.
TEST(RouteLoadingReport, RenderersStillCompilingKeepTheSceneLoading) {
  Loading l;
  LoadingCounts compiling = tiles(0);
  compiling.gpu_parts = 1;
  // Eight frames are more than the five quiet ones needed, so it is the one GPU part that holds
  // the scene back.
  for (int i = 0; i < 8; ++i) l.frame(compiling, 0.1 * i);
  EXPECT_FALSE(l.status.ready);
  for (int i = 0; i < 5; ++i) l.frame(tiles(0), 1.0);  // five quiet, the first asking for the unseen one
  EXPECT_TRUE(l.status.ready);
  Loading stuck;
  // The times run from 0.5 s to 120.5 s in steps of 5, enough to pass both the first progress line
  // and the limit of 120 s.
  for (int i = 0; i <= 24; ++i) stuck.frame(compiling, 5.0 * i + 0.5);
  EXPECT_NE(stuck.out.find("loading: 5 s, train settled 1, 0 of its shapes; tiles 0, models 0, uploads 0, "
                           "terrain 0\n"),
            std::string::npos)
      << stuck.out;
  // The 1 is the GPU part: it counts in the total although the figures in brackets are all 0.
  EXPECT_NE(stuck.out.find("loading: given up after 120.5 s, 1 still loading ("), std::string::npos)
      << stuck.out;
}

TEST(RouteLoadingReport, ProgressLinesEveryFiveSecondsThenGivenUpAt120) {
  Loading l;
  LoadingCounts c;
  c.settled = false;
  c.train_shapes = 0;
  c.tiles = 2;
  c.models = 3;
  c.uploads = 4;
  c.terrain = 1;
  l.frame(c, 4.9);
  EXPECT_EQ(l.out, "");
  EXPECT_STREQ(l.status.message, "Loading the train");
  l.frame(c, 5.0);
  // 7.0 s adds no line, as the next is due at 10 s. The seconds are cut to whole ones, so 10.2
  // prints as 10.
  l.frame(c, 7.0);
  l.frame(c, 10.2);
  EXPECT_EQ(l.out,
            "loading: 5 s, train settled 0, 0 of its shapes; tiles 2, models 3, uploads 4, terrain 1\n"
            "loading: 10 s, train settled 0, 0 of its shapes; tiles 2, models 3, uploads 4, terrain 1\n");
  l.out.clear();
  l.frame(c, 119.0);
  EXPECT_FALSE(l.status.ready);
  l.out.clear();
  // Past 120 s the scene becomes ready with things still missing, and this line comes in place of
  // a progress line. The total is 2 + 3 + 4 + 1 = 10; the unsettled train adds nothing to it.
  l.frame(c, 120.5);
  EXPECT_TRUE(l.status.ready);
  EXPECT_FALSE(l.status.hold_clock);
  EXPECT_EQ(l.out,
            "loading: given up after 120.5 s, 10 still loading (train settled 0, 0 of its shapes; "
            "tiles 2, models 3, uploads 4, terrain 1)\n");
}

TEST(RouteLoadingReport, ACabStartWaitsForItsShapes) {
  Loading l;
  LoadingCounts c;
  c.start_in_cab = true;
  // With a start in the cab, the message names the cab as long as shapes of the train are
  // outstanding, then goes over to the route.
  c.train_shapes = 2;
  l.frame(c, 0.5);
  EXPECT_STREQ(l.status.message, "Loading the cab");
  c.train_shapes = 0;
  l.frame(c, 0.6);
  EXPECT_STREQ(l.status.message, "Loading the route");
}

TEST(RouteStatistics, TheLineInItsOrder) {
  RouteStatistics s;
  s.water_quads = 3;
  s.forests = 2;
  s.trees_kept = 40;
  s.trees_removed = 7;
  s.level_crossings = 1;
  s.pickups = 4;
  s.dynamic_tracks = 11;
  s.platforms = 12;
  s.car_spawners = 5;
  s.cars = 6;
  s.particles = 8;
  s.smoke_puffs = 9;
  s.terrain_tiles = 10;
  s.world_tiles_ready = 2;
  s.world_tiles = 9;
  s.instances = 57;
  EXPECT_EQ(route_stats_line(s),
            "water 3 quads, forests 2 (trees 40, kept off tracks and roads 7), level crossings 1 (0 closed), "
            "pickups 4, dynamic track 11, platforms 12, car spawners 5, cars 6, raindrops 8, smoke puffs 9; "
            "terrain tiles 10, world tiles 2 of 9, "
            "instances 57");
  // The additions depend on flags: native_water opens the bracket after the quads, snow renames
  // the same particle count from raindrops to snowflakes, and a non-empty trains text gets a line
  // of its own at the end.
  s.native_water = true;
  s.water_tiles_drawn = 1;
  s.sky_probe = true;
  s.snow = true;
  s.trains = "T1 12 km/h";
  const std::string line = route_stats_line(s);
  EXPECT_NE(line.find("water 3 quads (Tarvelo water: 1 tiles drawn, sky probe on), forests 2"),
            std::string::npos);
  EXPECT_NE(line.find(", snowflakes 8, "), std::string::npos);
  EXPECT_NE(line.find("instances 57\ntrains: T1 12 km/h"), std::string::npos);
}

simulation::SignalObject signal_at(std::int32_t tile_x, double x, double z) {
  simulation::SignalObject o;
  o.placement.tile_x = tile_x;
  o.placement.x = x;
  o.placement.z = z;
  return o;
}

TEST(SceneActivityWorld, TheNearestSignalWithinTenMetresAndTheWaitLimit) {
  // Tile 1 at -1020 is 2048 - 1020 = 1028 m from the centre of tile 0, so the signal at 1022 there
  // is 6 m away. Comparing offsets without the tiles would put it over 2000 m off.
  const formats::RoutePosition place{1, 0, -1020.0, 0.0, 0.0};
  // 6 m away across the tile edge, 4 m away, and a third as near as the second.
  std::vector<simulation::SignalObject> signals = {signal_at(0, 1022.0, 0.0), signal_at(1, -1020.0, 4.0),
                                                   signal_at(1, -1024.0, 0.0)};
  // The second and third signals are both 4 m away; on a tie the earlier index stays.
  EXPECT_EQ(nearest_signal_object(signals, place), std::optional<std::size_t>(1));
  // Exactly 10 m is already too far.
  EXPECT_EQ(nearest_signal_object({signal_at(1, -1020.0, 10.0)}, place), std::nullopt);
  EXPECT_EQ(nearest_signal_object({}, place), std::nullopt);

  EXPECT_EQ(activity_time_limit(90.0), 90.0);
  // Zero or less means no limit, expressed as infinity so that a comparison with the elapsed time
  // never runs out.
  EXPECT_TRUE(std::isinf(activity_time_limit(0.0)));
  EXPECT_TRUE(std::isinf(activity_time_limit(-5.0)));
}

TEST(RouteSceneObject, AMadeSceneWithoutTrackHoldsItsStartAndNeedsNoGpuToGo) {
  const test_support::TempDir dir;
  std::filesystem::create_directories(dir / "ROUTES/Plain");
  // The stream is a temporary that closes at the end of this statement, so the whole file is on
  // disk before the folder is mounted and indexed.
  std::ofstream(dir / "ROUTES/Plain/Plain.trk")
      << "SIMISA@@@@@@@@@@JINX0r1t______\n\nTr_RouteFile (\n\tRouteID ( Plain )\n\tRouteStart ( 3 -2 10 -20 "
         ")\n)\n";
  SceneSetup setup;
  setup.vfs = std::make_shared<core::Vfs>();
  setup.vfs->mount_folder(dir.path(), {});
  setup.vfs->rebuild_index();

  ::testing::internal::CaptureStdout();
  auto [scene, error] = make_route_scene(setup, *core::VirtualPath::parse("ROUTES/Plain"));
  // Taken before the first ASSERT, which leaves the test on failure and would otherwise leave
  // stdout captured.
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(scene) << error;
  EXPECT_EQ(error, "");
  EXPECT_EQ(out.rfind("track network not loaded: ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1);
  // RouteStart holds tile x, tile z, x and z, but no height, so y is 0.
  EXPECT_EQ(scene->world_origin(), (formats::RoutePosition{3, -2, 10.0, 0.0, -20.0}));
  EXPECT_EQ(scene->display_name(), "Plain");
  EXPECT_TRUE(scene->has_train_panel());
  EXPECT_FALSE(scene->wants_close());
  const SceneStatus status = scene->status();
  EXPECT_TRUE(status.ready);
  EXPECT_FALSE(status.hold_clock);
  EXPECT_FLOAT_EQ(status.progress, 1.0f);
  EXPECT_EQ(scene->stats_line(),
            "water 0 quads, forests 0 (trees 0, kept off tracks and roads 0), level crossings 0 (0 closed), "
            "pickups 0, dynamic track 0, platforms 0, car spawners 0, cars 0, raindrops 0, smoke puffs 0; "
            "terrain tiles 0, world tiles 0 of 0, "
            "instances 0");
  scene.reset();  // never attached: nothing of the GPU to let go
}

}  // namespace
}  // namespace tarvelo::viewer
