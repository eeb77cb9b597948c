// The sky at a time of day: the demo route's sun, peak heights by tile row and season, layer fades
// and scrolling, the colour helpers, and satellites that would divide by zero.

#include "tarvelo/renderer/sky/sky_environment.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::renderer {
namespace {

// Evaluates one satellite or a whole sky at chosen seconds of the day and compares the result with
// values worked out by hand. The expectations rest on the sun from demo_sun(): it is up for 45000
// s, so its middle falls at 12:15, and changing its times or colours shifts the expected numbers
// throughout. The satellite tests call evaluate_satellite directly. The environment tests wrap the
// same sun in a SkyEvaluator, which is reused from call to call because the layers' scroll builds
// up in it.
constexpr int32_t hours(double h) { return int32_t(h * 3600); }

// The demo route's sun: rises at 06:00, sets at 18:30, rise position 0.
formats::SkySatellite demo_sun() {
  formats::SkySatellite sun;
  sun.rise_time = hours(6);
  sun.set_time = hours(18.5);
  // Scales are percentages: 50 at the highest point comes out as the factor 0.5 at noon.
  sun.low_scale = 100;
  sun.high_scale = 50;
  // The middle entry is the noon colour, so evaluation at 12:15 must return it unmixed.
  sun.direct_colours = {0xFFFF8040, 0xFFFFFFFF, 0xFF8040FF};
  sun.ambient_colours = {0xFF202020, 0xFF606060, 0xFF202020};
  return sun;
}

TEST(SkySatellite, DemoSunRisesAndSetsAtElevationZeroAndPeaksAtItsNoon) {
  const formats::SkySatellite sun = demo_sun();
  const int32_t tile_z = 14384;         // north of the peak row: the margin is positive
  // The margin is 2 × 4500 = 9000 s, or 2.5 hours, so the sun stays visible from 03:30 to 21:00
  // although it rises at 06:00 and sets at 18:30.
  const double g = 2.0 * (45000 / 10);  // (e / 10) × (180 − 0) / 90
  for (double t : {double(hours(6)), double(hours(18.5))}) {
    const SatelliteState at = evaluate_satellite(sun, t, tile_z, 0);
    EXPECT_TRUE(at.visible);
    EXPECT_NEAR(at.elevation, 0.0f, 1e-4f) << t;
  }
  const SatelliteState noon = evaluate_satellite(sun, hours(12.25), tile_z, 0);
  EXPECT_NEAR(noon.elevation, 45.0f, 1e-4f);
  EXPECT_NEAR(noon.scale, 0.5f, 1e-6f);
  EXPECT_EQ(noon.direct_colour, 0xFFFFFFFFu);
  // Both times lie 1.25 hours from noon, one on each side, so a peak shifted either way shows up.
  for (double t : {hours(11.0), hours(13.5)})
    EXPECT_LT(evaluate_satellite(sun, t, tile_z, 0).elevation, noon.elevation);

  // The margin's ends are inclusive: exactly 9000 s out is still visible, one second more is not.
  EXPECT_TRUE(evaluate_satellite(sun, hours(6) - g, tile_z, 0).visible);
  EXPECT_TRUE(evaluate_satellite(sun, hours(18.5) + g, tile_z, 0).visible);
  EXPECT_FALSE(evaluate_satellite(sun, hours(6) - g - 1, tile_z, 0).visible);
  EXPECT_FALSE(evaluate_satellite(sun, hours(18.5) + g + 1, tile_z, 0).visible);
  const SatelliteState night = evaluate_satellite(sun, hours(23), tile_z, 0);
  EXPECT_EQ(night.elevation, 0.0f);
  EXPECT_EQ(night.direct_colour, 0u);
}

TEST(SkySatellite, PeakHeightFollowsTheTileRowAndTheSeason) {
  const formats::SkySatellite sun = demo_sun();
  const double noon = hours(12.25);
  struct Case {
    int32_t tile_z, season;
    float peak;
  };
  // Without a season shift the peaks follow 0.0225 degrees per row south of row 16384, folded into
  // 0 to 90. Row 14384 gives 2000 × 0.0225 = 45; row 0 gives 368.64, which is 8.64 past two half
  // turns; row -4000 gives 458.64, leaving 98.64, which folds back to 81.36. Season 1 adds 22.5
  // and season 3 takes it away.
  for (const Case& c : {Case{12384, 0, 90.0f}, Case{16384, 0, 0.0f}, Case{14384, 0, 45.0f},
                        Case{14384, 1, 67.5f}, Case{14384, 3, 22.5f}, Case{8384, 2, 0.0f},
                        // far south of the peak row the height folds again rather than sinking
                        Case{4384, 0, 90.0f}, Case{0, 0, 8.64f}, Case{0, 1, 31.14f}, Case{-4000, 0, 81.36f}})
    EXPECT_NEAR(evaluate_satellite(sun, noon, c.tile_z, c.season).elevation, c.peak, 1e-3f)
        << c.tile_z << " season " << c.season;
}

TEST(SkySatellite, SatelliteWithoutADayIsInvisibleAndNegativeWeightsClampAtZero) {
  formats::SkySatellite still = demo_sun();
  // A day of zero length would make any division by it NaN or infinite.
  still.set_time = still.rise_time;
  const SatelliteState s = evaluate_satellite(still, still.rise_time, 14384, 0);
  EXPECT_FALSE(s.visible);
  EXPECT_FALSE(std::isnan(s.elevation));
  EXPECT_FALSE(std::isnan(s.azimuth));

  EXPECT_EQ(blend_colours({0xFF808080, 0xFF808080, 0xFF808080}, {-1.0f, 0.0f, 0.0f}), 0xFF000000u);
  // Red saturates at FF, blue adds up to 10 + 10 = 20 in hex, and alpha is FF although the inputs
  // carry 0.
  EXPECT_EQ(blend_colours({0x00FF0010, 0x00FF0010, 0}, {1.0f, 1.0f, 0.0f}), 0xFFFF0020u);
  // South of the peak row the demo sun's margin is negative: still finite, channels in range.
  const SatelliteState south = evaluate_satellite(demo_sun(), hours(9), 10000, 1);
  EXPECT_TRUE(south.visible);
  EXPECT_EQ(south.direct_colour >> 24, 0xFFu);
}

TEST(SkyEnvironment, LayersFadeScrollWithinTwoAndWidenTheSky) {
  formats::EnvironmentFile env;
  env.satellites.push_back(demo_sun());
  formats::SkyLayer fading;
  fading.fade_in_start = hours(5);
  fading.fade_in_end = hours(6);
  fading.fade_out_start = hours(20);
  fading.fade_out_end = hours(21);
  fading.edge_steps = {{100, 900}, {300, 1200}};
  formats::SkyLayer clouds;
  formats::AnimatedShaderFrame frame;
  frame.uv_scroll = {0.7f, -1.3f};
  frame.has_uv_scroll = true;
  clouds.shader.frames.push_back(frame);
  env.sky_layers = {fading, clouds};
  SkyEvaluator evaluator(env);

  SkyEnvironment dawn = evaluate_sky_environment(evaluator, hours(5.5), 0.0f, 14384, 0);
  ASSERT_EQ(dawn.layers.size(), 2u);
  EXPECT_NEAR(dawn.layers[0].strength, 0.5f, 1e-6f);
  EXPECT_TRUE(dawn.layers[0].visible);
  EXPECT_FLOAT_EQ(dawn.sky_radius, 1100.0f);
  // At 05:30 the sun is already inside its visibility margin, so this flag does not follow that
  // margin.
  EXPECT_TRUE(dawn.outside_first_window);
  EXPECT_FLOAT_EQ(dawn.inner_sky_distance, 300.0f);

  SkyEnvironment late = evaluate_sky_environment(evaluator, hours(21.5), 0.0f, 14384, 0);
  EXPECT_EQ(late.layers[0].strength, 0.0f);
  EXPECT_FALSE(late.layers[0].visible);
  EXPECT_FLOAT_EQ(late.sky_radius, 500.0f);
  // The second layer sets no fade times and keeps full strength at any hour tested.
  EXPECT_EQ(late.layers[1].strength, 1.0f);

  // The steps add up to 5000 s, enough for an unwrapped scroll to run far past 2.
  for (int i = 0; i < 100000; ++i) {
    const SkyEnvironment sky = evaluate_sky_environment(evaluator, hours(12), 0.05f, 14384, 0);
    ASSERT_LE(std::fabs(sky.layers[1].scroll_x), 2.0f) << i;
    ASSERT_LE(std::fabs(sky.layers[1].scroll_y), 2.0f) << i;
    ASSERT_EQ(sky.layers[0].scroll_x, 0.0f);
  }
}

TEST(SkyEnvironment, FirstSatelliteLightsTheFrame) {
  formats::EnvironmentFile env;
  env.satellites.push_back(demo_sun());
  SkyEvaluator evaluator(env);
  const SkyEnvironment noon = evaluate_sky_environment(evaluator, hours(12.25), 0.0f, 14384, 0);
  EXPECT_FALSE(noon.outside_first_window);
  EXPECT_EQ(noon.sun_colour, glm::vec4(1.0f));
  EXPECT_EQ(noon.lighting.sun_diffuse, glm::vec4(1.0f));
  EXPECT_NEAR(noon.lighting.sun_ambient.r, 0x60 / 255.0f, 1e-5f);
  // Mean of six channels, three diffuse at 1 and three ambient at 0x60 / 255: about 0.688.
  EXPECT_NEAR(noon.brightness, (3.0f + 3.0f * 0x60 / 255.0f) / 6.0f, 1e-5f);
  EXPECT_EQ(noon.lighting.sun_direction, light_direction(noon.satellites[0].azimuth, 45.0f));
  EXPECT_FLOAT_EQ(noon.lighting.rings.add_width, 100.0f);
  EXPECT_EQ(noon.lighting.sun_way, glm::vec2(0, 1));

  // At night the environment's ambient floor (0x151515 without one) shows through.
  const SkyEnvironment night = evaluate_sky_environment(evaluator, hours(23.5), 0.0f, 14384, 0);
  EXPECT_TRUE(night.outside_first_window);
  EXPECT_NEAR(night.lighting.sun_ambient.g, 0x15 / 255.0f, 1e-5f);
  EXPECT_EQ(night.dimmed_sun_colour, glm::vec4(0.0f));
}

TEST(SkyColours, SeasonWeatherNamesAndArgbFloats) {
  EXPECT_EQ(season_weather_name(1, 2), "SummerRain");
  // Season 7 lies outside the four seasons and must still give a name.
  EXPECT_EQ(season_weather_name(7, 4), "WinterSnow");
  EXPECT_EQ(season_weather_name(0, 0), "SpringClear");
  const glm::vec4 c = color_from_argb(0x80FF0000);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_NEAR(c.a, 0.502f, 5e-4f);
}

}  // namespace
}  // namespace tarvelo::renderer
