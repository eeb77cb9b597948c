// The order the content's sky layers and satellites are drawn in, and their blocks.

#include "tarvelo/renderer/sky/sky_layer_draws.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvelo::renderer {
namespace {

// "L0 S0 S1 L1": the records in order.
std::string order(const std::vector<SkyDrawRecord>& records) {
  std::string out;
  for (const SkyDrawRecord& r : records)
    out += (out.empty() ? "" : " ") + std::string(r.satellite ? "S" : "L") + std::to_string(r.index);
  return out;
}

SkyEnvironment state_of(size_t layers, size_t satellites) {
  SkyEnvironment s;
  s.layers.assign(layers, LayerState{true, 1.0f, 0.25f, 0.5f});
  SatelliteState sat;
  sat.visible = true;
  sat.azimuth = 90.0f;
  sat.elevation = 30.0f;
  sat.scale = 2.0f;
  sat.direct_colour = 0xFF336699;
  s.satellites.assign(satellites, sat);
  return s;
}

TEST(SkyLayerDraws, SatellitesFollowLayerBehindPlusOneOrTheLastLayer) {
  const std::vector<SkyItemInfo> layers(3, SkyItemInfo{true, 2}), satellites(2, SkyItemInfo{true, 1});
  const SkyEnvironment state = state_of(3, 2);
  const glm::mat4 vp(1.0f);
  EXPECT_EQ(order(collect_sky_draws(layers, satellites, 0, state, vp, false)), "L0 S0 S1 L1 L2");
  EXPECT_EQ(order(collect_sky_draws(layers, satellites, 1, state, vp, false)), "L0 L1 S0 S1 L2");
  // Every layer behind them: drawn after the last layer, not left out.
  EXPECT_EQ(order(collect_sky_draws(layers, satellites, 2, state, vp, false)), "L0 L1 L2 S0 S1");
  EXPECT_EQ(order(collect_sky_draws(layers, satellites, 40, state, vp, false)), "L0 L1 L2 S0 S1");
  EXPECT_EQ(order(collect_sky_draws(layers, satellites, -1, state, vp, false)), "S0 S1 L0 L1 L2");
  // The native-sky mode: the satellites after the sun alone.
  EXPECT_EQ(order(collect_sky_draws(layers, satellites, 0, state, vp, true)), "S1");
}

TEST(SkyLayerDraws, SkipsWhatCannotOrShouldNotBeSeen) {
  std::vector<SkyItemInfo> layers(3, SkyItemInfo{true, 2}), satellites(2, SkyItemInfo{true, 1});
  layers[1].drawable = false;  // no texture or mesh
  satellites[0].drawable = false;
  SkyEnvironment state = state_of(3, 2);
  state.layers[2].visible = false;
  EXPECT_EQ(order(collect_sky_draws(layers, satellites, 0, state, glm::mat4(1.0f), false)), "L0 S1");
  state.layers.resize(1);  // a state shorter than the items
  EXPECT_EQ(order(collect_sky_draws(layers, satellites, 5, state, glm::mat4(1.0f), false)), "L0 S1");
}

TEST(SkyLayerDraws, BlocksCarryFadeScrollAndPlacement) {
  const std::vector<SkyItemInfo> layers{{true, 2}, {true, 3}}, satellites{{true, 1}, {true, 6}};
  SkyEnvironment state = state_of(2, 2);
  state.layers[0].strength = 0.4f;  // fading
  const std::vector<SkyDrawRecord> r =
      collect_sky_draws(layers, satellites, 0, state, glm::mat4(2.0f), false);
  ASSERT_EQ(order(r), "L0 S0 S1 L1");
  EXPECT_TRUE(r[0].blended);
  EXPECT_EQ(r[0].block.shift, glm::vec4(0.25f, 0.5f, 0.4f, 1.0f));
  EXPECT_EQ(r[0].block.mvp, glm::mat4(2.0f));
  EXPECT_FALSE(r[1].blended);
  EXPECT_EQ(r[1].block.draw_flags, sky_flag_sun);
  EXPECT_FLOAT_EQ(r[1].block.half_size, 300.0f);  // the first satellite half again as large
  EXPECT_NEAR(r[1].block.azimuth.x, 1.5707963f, 1e-6f);
  EXPECT_NEAR(r[1].block.colour.b, 0x99 / 255.0f, 1e-6f);
  EXPECT_TRUE(r[2].blended);  // "addatex"
  EXPECT_EQ(r[2].block.draw_flags, 0);
  EXPECT_FLOAT_EQ(r[2].block.half_size, 200.0f);
  EXPECT_TRUE(r[3].blended);  // "blendatex"
  EXPECT_EQ(r[3].block.shift.z, 1.0f);
  EXPECT_EQ(collect_sky_draws(layers, satellites, 0, state, glm::mat4(1.0f), true)[0].block.draw_flags,
            sky_flag_native);
}

}  // namespace
}  // namespace tarvelo::renderer
