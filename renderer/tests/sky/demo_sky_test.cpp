// The sky of the demo route's environment file: its sun from 06:00 to 18:30 and its one layer.

#include "tarvelo/renderer/sky/sky_environment.h"

#include <tarvelo/core/vfs.h>
#include <tarvelo/demo/demo_root.h>
#include <tarvelo/formats/world/environment_file.h>

#include <gtest/gtest.h>

namespace tarvelo::renderer {
namespace {

TEST(DemoSky, SunStandsOnTheHorizonAtRiseAndSetAndPeaksAtQuarterPastTwelve) {
  demo::ScratchDemoRoot root("renderer_sky_tests");
  ASSERT_TRUE(root.ok());
  core::Vfs vfs;
  vfs.mount_folder(root.root(), core::MountOptions{});
  vfs.rebuild_index();
  const formats::EnvironmentFile env =
      formats::load_environment(vfs, *core::VirtualPath::parse("ROUTES/Demo/ENVFILES/demo_clear.env"));
  ASSERT_EQ(env.error, "");
  ASSERT_EQ(env.satellites.size(), 1u);
  const formats::SkySatellite& sun = env.satellites[0];
  ASSERT_EQ(sun.rise_time, 6 * 3600);
  ASSERT_EQ(sun.set_time, 18 * 3600 + 1800);

  SkyEvaluator evaluator(env);
  const int32_t tile_z = 14384;  // a row north of the peak one: the margin is 2 × (e / 10) = 9000 s
  auto sun_at = [&](double t) {
    return evaluate_sky_environment(evaluator, t, 0.0f, tile_z, 0).satellites[0];
  };
  EXPECT_NEAR(sun_at(sun.rise_time).elevation, 0.0f, 1e-4f);
  EXPECT_NEAR(sun_at(sun.set_time).elevation, 0.0f, 1e-4f);
  double peak_time = 0;
  float peak = -1e9f;
  for (double t = sun.rise_time; t <= sun.set_time; t += 60) {
    const float e = sun_at(t).elevation;
    if (e > peak) peak = e, peak_time = t;
  }
  EXPECT_EQ(peak_time, 12 * 3600 + 900);
  EXPECT_NEAR(peak, 45.0f, 1e-3f);
  EXPECT_TRUE(sun_at(sun.rise_time - 9000).visible);
  EXPECT_FALSE(sun_at(sun.rise_time - 9001).visible);
  EXPECT_TRUE(sun_at(sun.set_time + 9000).visible);
  EXPECT_FALSE(sun_at(sun.set_time + 9001).visible);

  const SkyEnvironment midnight = evaluate_sky_environment(evaluator, 0.0, 0.0f, tile_z, 0);
  EXPECT_TRUE(midnight.outside_first_window);
  ASSERT_EQ(midnight.layers.size(), 1u);
  EXPECT_TRUE(midnight.layers[0].visible);  // no fades: always in

  // The sun lights the day in its own colours; at night only the ambient floor is left.
  const SkyEnvironment noon = evaluate_sky_environment(evaluator, 12 * 3600 + 900, 0.0f, tile_z, 0);
  EXPECT_EQ(noon.satellites[0].direct_colour, sun.direct_colours[1]);
  EXPECT_GT(noon.lighting.sun_ambient.r, 0.5f);
  EXPECT_EQ(midnight.lighting.sun_diffuse, glm::vec4(0.0f));
  EXPECT_NEAR(midnight.lighting.sun_ambient.g, 0x15 / 255.0f, 1e-6f);
}

}  // namespace
}  // namespace tarvelo::renderer
