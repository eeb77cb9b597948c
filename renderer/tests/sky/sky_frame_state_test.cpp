// The sky's atmosphere and its per-frame state on the CPU: colours, fog, cloud shadow and
// cloud history rules.

#include "tarvelo/renderer/sky/sky_frame_state.h"
#include "tarvelo/renderer/sky/sky_atmosphere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace tarvelo::renderer {
namespace {

glm::vec3 sun_at(float elevation_degrees, float azimuth_degrees = 0.0f) {
  const float el = elevation_degrees * std::numbers::pi_v<float> / 180.0f;
  const float az = azimuth_degrees * std::numbers::pi_v<float> / 180.0f;
  return {std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
}

SkyInput input_with(glm::vec3 sun, float eye_height = 100.0f) {
  SkyInput in;
  in.sun = sun;
  in.eye_height = eye_height;
  in.cover = 0.5f;
  return in;
}

TEST(SkyAtmosphere, DaylightIsBlueOverheadAndTheSunSetsBehindThePlanet) {
  const glm::dvec3 sun(sun_at(30.0f));
  const glm::dvec3 zenith = atmosphere_radiance({0, 1, 0}, sun, 100.0);
  EXPECT_GT(zenith.b, zenith.g);
  EXPECT_GT(zenith.g, zenith.r);
  EXPECT_GT(zenith.r, 0.0);
  // Through less air the light reaches the layer's middle better than the eye.
  const glm::dvec3 high = transmittance_at_height(3000.0, sun), low = transmittance_at_height(10.0, sun);
  EXPECT_GT(high.r, low.r);
  EXPECT_LT(low.b, low.r);  // blue is scattered out first
  // A sun below the horizon is hidden by the planet.
  for (float elevation : {-1.0f, -30.0f, -90.0f})
    EXPECT_EQ(transmittance_at_height(100.0, glm::dvec3(sun_at(elevation))), glm::dvec3(0.0)) << elevation;
}

TEST(SkyAtmosphere, TableDirectionsAndCoordinatesInvert) {
  for (float v = 0.02f; v < 1.0f; v += 0.06f)
    for (float u = 0.03f; u < 1.0f; u += 0.07f) {
      const glm::vec2 back = table_uv(table_direction({u, v}));
      EXPECT_NEAR(back.x, u, 1e-5f) << u << ' ' << v;
      EXPECT_NEAR(back.y, v, 1e-5f) << u << ' ' << v;
    }
  EXPECT_NEAR(table_direction({0.3f, 0.0f}).y, 1.0f, 1e-6f);   // first row: the zenith
  EXPECT_NEAR(table_direction({0.3f, 0.5f}).y, 0.0f, 1e-6f);   // middle: the horizon
  EXPECT_NEAR(table_direction({0.3f, 1.0f}).y, -1.0f, 1e-6f);  // last row: the nadir
}

TEST(SkyAtmosphere, DisplayColourShouldersUnlessHdr) {
  const glm::vec3 ldr = display_colour({0.5, 2.0, -1.0}, false);
  EXPECT_NEAR(ldr.r, std::pow(0.5f, 1 / 2.2f), 1e-6f);
  EXPECT_NEAR(ldr.g, std::pow(0.6f + 0.4f * (1 - std::exp(-1.4f / 0.4f)), 1 / 2.2f), 1e-6f);
  EXPECT_EQ(ldr.b, 0.0f);
  EXPECT_NEAR(display_colour({0.5, 2.0, 0.0}, true).g, std::pow(2.0f, 1 / 2.2f), 1e-6f);
}

TEST(SkyFrameState, FillsTheBlockAndKeepsTheLayerAboveTheEye) {
  struct Case {
    float eye_height, base;
  };
  for (const Case c : {Case{-50.0f, 1500.0f}, Case{100.0f, 1500.0f}, Case{2000.0f, 2600.0f}}) {
    SkyFrameState s;
    s.update(input_with(sun_at(30.0f), c.eye_height), {}, false);
    const SkyBlock& b = s.block();
    EXPECT_EQ(b.clouds.y, c.base) << c.eye_height;
    EXPECT_EQ(b.clouds.z, c.base + 2200.0f);
    EXPECT_EQ(b.eye.x, std::max(c.eye_height, 1.0f));
    EXPECT_EQ(b.eye.w, 20.0f);
    EXPECT_EQ(b.eye.y, 0.0f);  // day
    EXPECT_GT(b.sun_at_clouds.r, 0.0f);
    EXPECT_GT(b.ambient_top.b, b.ambient_top.r);
  }
  SkyFrameState night;
  SkyInput in = input_with(sun_at(-20.0f));
  in.cover = 3.0f;
  night.update(in, {}, false);
  EXPECT_EQ(night.block().eye.y, 1.0f);
  EXPECT_EQ(night.block().clouds.x, 1.0f);
  EXPECT_EQ(night.block().sun_at_clouds, glm::vec4(0.0f));
  EXPECT_NEAR(night.block().ambient_top.b, 0.012f, 1e-3f);  // the airglow alone, nearly
}

// The shaders leave out every step outside the band, so at its edges, and beyond them, the height
// profile must keep the density at 0 for the largest cover the weather can make; inside it, the
// profile must leave room for a cloud. The block brings the band: bottom in eye.z, top in sun.w.
TEST(SkyFrameState, TheCloudBandHoldsEveryCloudTheCoverCanMake) {
  const auto profile = [](float f) {
    const auto smooth = [](float a, float b, float x) {
      const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
      return t * t * (3.0f - 2.0f * t);
    };
    return smooth(0.0f, 0.12f, f) * (1.0f - smooth(0.5f, 1.0f, f));
  };
  for (float cover : {0.0f, 0.1f, 0.42f, 0.65f, 0.68f}) {
    const glm::vec2 band = cloud_band(cover);
    const float threshold = 1.0f - std::min(cover + 0.3f, 1.0f);
    ASSERT_GT(band.x, 0.0f) << cover;
    ASSERT_LT(band.y, 1.0f) << cover;
    for (float f : {band.x, band.x * 0.5f, band.y, 0.5f * (band.y + 1.0f)})
      EXPECT_LE(profile(f), threshold) << cover << ' ' << f;
    EXPECT_GT(profile(band.x + 0.03f), threshold) << cover;
    EXPECT_GT(profile(band.y - 0.03f), threshold) << cover;
  }
  // With cover enough for clouds at the layer's very edges the whole layer is walked.
  for (float cover : {0.7f, 1.0f}) EXPECT_EQ(cloud_band(cover), glm::vec2(0.0f, 1.0f)) << cover;

  SkyFrameState s;
  SkyInput in = input_with(sun_at(30.0f));
  in.cover = 0.42f;
  s.update(in, {}, false);
  EXPECT_EQ(s.block().eye.z, cloud_band(0.42f).x);
  EXPECT_EQ(s.block().sun.w, cloud_band(0.42f).y);
  EXPECT_EQ(glm::vec3(s.block().sun), s.sun());
}

TEST(SkyFrameState, FogRingFollowsTheSunAndFallsBackOverhead) {
  SkyFrameState s;
  EXPECT_FALSE(s.fog_ring().valid);
  EXPECT_EQ(s.fog_colour(), glm::vec3(0.6f));
  s.update(input_with(sun_at(10.0f, 90.0f)), {}, false);
  const FogRing& ring = s.fog_ring();
  EXPECT_TRUE(ring.valid);
  EXPECT_NEAR(ring.way_x, 1.0f, 1e-5f);
  EXPECT_NEAR(ring.way_z, 0.0f, 1e-5f);
  // Towards the sun the horizon is brighter than away from it.
  EXPECT_GT(ring.colours[0].r, ring.colours[11].r);
  EXPECT_GT(s.fog_colour().b, 0.0f);
  s.update(input_with({0.0f, 1.0f, 0.00001f}), {}, false);
  EXPECT_EQ(s.fog_ring().way_x, 0.0f);
  EXPECT_EQ(s.fog_ring().way_z, 1.0f);
}

TEST(SkyFrameState, UnusableSunKeepsThePreviousOne) {
  SkyFrameState s;
  s.update(input_with({0, 0, 0}), {}, false);
  EXPECT_EQ(s.sun(), glm::vec3(0, 1, 0));
  s.update(input_with({3, 4, 0}), {}, false);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (glm::vec3 bad : {glm::vec3(nan, 1, 0), glm::vec3(inf, 0, 0), glm::vec3(0)}) {
    s.update(input_with(bad), {}, false);
    EXPECT_NEAR(s.sun().x, 0.6f, 1e-6f);
    EXPECT_NEAR(s.sun().y, 0.8f, 1e-6f);
    EXPECT_TRUE(std::isfinite(s.fog_colour().r));
    EXPECT_TRUE(std::isfinite(s.block().shadow.x));
  }
}

TEST(SkyFrameState, CloudShadowIsRedrawnAQuarterAFrameWhileAMapIsInUse) {
  const CloudShadowSettings on{};
  SkyFrameState s;
  // What the frame's cloud pass draws: W the whole map, 0 to 3 a quarter, . nothing.
  const auto step = [&](glm::vec3 sun, double x, const CloudShadowSettings& settings) {
    SkyInput in = input_with(sun);
    in.eye_x = x;
    s.update(in, settings, false);
    const ShadowStep drawn = s.shadow_step(settings);
    if (drawn.work != ShadowStep::Work::none) s.shadow_drawn();
    if (drawn.work == ShadowStep::Work::whole) return 'W';
    return drawn.work == ShadowStep::Work::quarter ? char('0' + drawn.quarter) : '.';
  };
  const glm::vec3 sun = sun_at(40.0f);
  std::string frames;
  for (double x : {0.0, 100.0, 300.0, 300.0, 300.0, 300.0, 300.0, 300.0, 300.0}) frames += step(sun, x, on);
  // 300 m still holds; the fourth frame since a map was begun begins the next.
  EXPECT_EQ(frames, "W...01230");
  // Moved more than 300 m from where the newest map was begun, or the sun turned: begun again, the
  // map in use kept until the new one is whole.
  EXPECT_EQ(step(sun, 601, on), '0');
  EXPECT_EQ(step(sun_at(40.5f), 601, on), '0');
  EXPECT_EQ(step(sun_at(40.5f), 601, on), '1');
  CloudShadowSettings sharper = on;
  sharper.sharpness = 4.0f;
  EXPECT_EQ(step(sun_at(40.5f), 601, sharper), '0');
  const auto shown = [&] { return s.cloud_shadow(reinterpret_cast<WGPUTextureView>(1), sharper); };
  EXPECT_FLOAT_EQ(shown().edge_low, 0.5f - 0.5f / std::sqrt(on.sharpness));
  // Still the map in use, begun 301 m back under the sun before it turned.
  EXPECT_NEAR(shown().offset_x, -301.0f, 0.01f);
  EXPECT_NEAR(shown().sun_y, sun_at(40.0f).y, 1e-6f);
  frames.clear();
  for (int i = 0; i < 3; ++i) frames += step(sun_at(40.5f), 601, sharper);
  EXPECT_EQ(frames, "123");
  const CloudShadow shadow = shown();
  EXPECT_FLOAT_EQ(shadow.edge_low, 0.25f);
  EXPECT_FLOAT_EQ(shadow.edge_high, 0.75f);
  EXPECT_FLOAT_EQ(shadow.strength, 0.85f);
  EXPECT_EQ(shadow.half_width, 8192.0f);
  // The square lies where the sun's ray through the eye meets the layer's middle.
  const glm::vec3 sun_now = s.sun();
  EXPECT_NEAR(shadow.offset_z, sun_now.z * shadow.middle_above_eye / sun_now.y, 0.01f);
  EXPECT_EQ(shadow.middle_above_eye, 1500.0f + 1100.0f - 100.0f);
  // The quarters are drawn from the block as the map was begun.
  EXPECT_EQ(s.shadow_block().shadow, s.block().shadow);
  EXPECT_EQ(s.shadow_block().field.x, s.block().field.x);

  // Off, or a sun too low: no strength, even with a shadow drawn.
  CloudShadowSettings off = on;
  off.enabled = false;
  EXPECT_EQ(s.cloud_shadow(reinterpret_cast<WGPUTextureView>(1), off).strength, 0.0f);
  step(sun_at(40.5f), 601, off);
  EXPECT_FALSE(s.shadow_valid());
  EXPECT_EQ(s.cloud_shadow(reinterpret_cast<WGPUTextureView>(1), off).strength, 0.0f);
  EXPECT_EQ(step(sun_at(40.5f), 601, on), 'W');  // on again: no map in use, so drawn at once
  step(sun_at(1.0f), 601, on);
  EXPECT_EQ(s.sun_factor(), 0.0f);
  EXPECT_EQ(s.shadow_step(on).work, ShadowStep::Work::none);
  EXPECT_EQ(s.cloud_shadow(reinterpret_cast<WGPUTextureView>(1), on).strength, 0.0f);
  // No shadow texture: the default.
  const CloudShadow none = s.cloud_shadow(nullptr, on);
  EXPECT_EQ(none.strength, 0.0f);
  EXPECT_EQ(none.edge_low, 0.0f);
  EXPECT_EQ(none.edge_high, 1.0f);
}

TEST(SkyFrameState, CloudHistoryIsDroppedWhenItNoLongerFits) {
  SkyFrameState s;
  const glm::mat4 vp(1.0f);
  const auto frame = [&](double x, bool new_target = false, bool pass = true) {
    SkyInput in = input_with(sun_at(30.0f));
    in.eye_x = x;
    s.update(in, {}, false);
    if (!pass) return -1.0f;
    const float weight = s.begin_cloud_pass(vp, new_target);
    s.end_cloud_pass(vp);
    return weight;
  };
  EXPECT_EQ(frame(0), 1.0f);  // the first pass
  EXPECT_EQ(frame(10), cloud_history_weight);
  EXPECT_EQ(frame(20, true), 1.0f);  // a new target
  EXPECT_EQ(frame(30), cloud_history_weight);
  frame(40, false, false);  // a frame without a cloud pass
  EXPECT_EQ(frame(50), 1.0f);
  EXPECT_EQ(frame(65530), 1.0f);  // jumped
  EXPECT_EQ(frame(65535), cloud_history_weight);
  EXPECT_EQ(frame(65540), 1.0f);  // crossed the field's period: once
  EXPECT_EQ(frame(65545), cloud_history_weight);
  EXPECT_EQ(s.block().field.w, 1.0f);
}

}  // namespace
}  // namespace tarvelo::renderer
