// Sun cascades, the cab's focus map and the choice of shadowed lamps, checked against the tests'
// own computation from the camera.

#include "effects_fixture.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/matrix.hpp>

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::renderer {
namespace {

using namespace testing;

// Byte offsets into the block that block_bytes() returns. The cascade matrices come first, 64
// bytes each, so four of them end at 256, where the split distances begin. These numbers have to
// move together with the block's layout.
constexpr size_t at_splits = 256, at_shadow = 272, at_texel = 448, at_focus_params = 688;

class ShadowFittingTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so the tests use the device without
  // checking it again.
  void SetUp() override { ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error; }

  void frame(SceneEffects& effects, const viewer::SceneEnvironment& env, const EffectsCamera& camera) {
    effects.begin_frame(camera, env, true, CloudShadow{});
  }
};

// Recomputes each slice from the camera alone, then asks three things of the cascade's matrix:
// that all eight corners of the slice fall inside it, that its texel has the expected size, and
// that it is snapped to the texel grid.
TEST_F(ShadowFittingTest, CascadesCoverTheirSliceOfTheFrustum) {
  for (uint32_t quality : {1024u, 2048u}) {
    SceneEffects effects(test_gpu().device);
    EffectSettings s;
    s.shadow_cascades = 3;
    s.shadow_cache = 0;
    s.shadow_quality = quality;
    effects.set_settings(s);
    const EffectsCamera camera = effects_camera({10, 3, 40}, glm::normalize(glm::vec3(0.3f, -0.1f, -1)));
    frame(effects, sunny_environment(), camera);
    const auto& b = effects.block_bytes();
    ASSERT_EQ(field<glm::vec4>(b, at_shadow).x, 3);
    const float side = float(quality);
    EXPECT_EQ(field<glm::vec4>(b, at_shadow).w, side);

    // Must equal the near plane and shadow distance the effects use. Each split blends a
    // logarithmic step (0.8) with an even one (0.2): the first ends at 0.8 * 3.97 + 0.2 * 83.67 =
    // 19.9, the second at 58.6 and the third at exactly 250.
    const float distance = 250, nz = 0.5f;
    const glm::mat4 inverse_view = glm::inverse(camera.view);
    // The columns of the inverse view are the camera's axes in the world; the third is negated
    // because the camera looks along its own negative z.
    const glm::vec3 forward = -glm::normalize(glm::vec3(inverse_view[2]));
    const glm::vec3 right = glm::normalize(glm::vec3(inverse_view[0]));
    const glm::vec3 up = glm::normalize(glm::vec3(inverse_view[1]));
    const float t = std::tan(camera.fov / 2);
    float near_f = nz;
    for (int f = 0; f < 3; ++f) {
      const float p = float(f + 1) / 3;
      const float far_f = 0.8f * nz * std::pow(distance / nz, p) + 0.2f * (nz + (distance - nz) * p);
      EXPECT_NEAR(field<glm::vec4>(b, at_splits)[f], far_f, 1e-3f * far_f);
      const glm::mat4 m = field<glm::mat4>(b, size_t(f) * 64);
      // The radius is that of a sphere about the middle of the slice that reaches its farthest
      // corner. It does not change when the camera turns, so the texel size stays the same too.
      const glm::vec3 centre = camera.eye + forward * ((near_f + far_f) / 2);
      float radius = 0;
      for (float z : {near_f, far_f})
        for (float sx : {-1.0f, 1.0f})
          for (float sy : {-1.0f, 1.0f}) {
            const glm::vec3 corner =
                camera.eye + forward * z + right * (z * t * camera.aspect * sx) + up * (z * t * sy);
            radius = std::max(radius, glm::length(corner - centre));
            // The projection is orthographic, so w stays 1 and no divide is needed. Depth has to
            // lie in 0 to 1, WebGPU's clip range, not in -1 to 1.
            const glm::vec4 clip = m * glm::vec4(corner, 1.0f);
            EXPECT_LE(std::abs(clip.x), 1.0f) << f;
            EXPECT_LE(std::abs(clip.y), 1.0f) << f;
            EXPECT_GE(clip.z, 0.0f) << f;
            EXPECT_LE(clip.z, 1.0f) << f;
          }
      // The radius is rounded up to a quarter unit before the diameter is spread over the map: a
      // radius of 10.1 becomes 10.25, and 20.5 / 1024 gives about 0.02 units a texel.
      EXPECT_NEAR(field<glm::vec4>(b, at_texel)[f], 2 * std::ceil(4 * radius) / 4 / side, 1e-5f) << f;
      // The world origin lies on a whole texel of the map.
      for (int axis = 0; axis < 2; ++axis) {
        // The fourth column is where the world origin lands. Clip space is 2 wide, so an offset of
        // 0.25 on a 1024 map is 128 texels. Without whole texels here, shadow edges would shimmer
        // as the camera moves.
        const float texels = m[3][axis] * side / 2;
        EXPECT_NEAR(texels, std::round(texels), 2e-3f) << f << " axis " << axis;
      }
      // The next slice starts where this one ends, so no depth is left between two cascades.
      near_f = far_f;
    }
  }
}

TEST_F(ShadowFittingTest, CascadeCountIsClamped) {
  SceneEffects effects(test_gpu().device);
  // The count is held to 2 to 4, so asking for 0 still gives two cascades rather than none.
  for (auto [asked, used] : std::vector<std::pair<uint32_t, float>>{{0, 2}, {1, 2}, {3, 3}, {4, 4}, {7, 4}}) {
    EffectSettings s;
    s.shadow_cascades = asked;
    effects.set_settings(s);
    frame(effects, sunny_environment(), effects_camera());
    EXPECT_EQ(field<glm::vec4>(effects.block_bytes(), at_shadow).x, used) << asked;
  }
}

TEST_F(ShadowFittingTest, CachedCascadesAlternateAndRedrawWhenTheSunTurns) {
  SceneEffects effects(test_gpu().device);
  viewer::SceneEnvironment env = sunny_environment();
  const EffectsCamera camera = effects_camera();
  frame(effects, env, camera);
  // Nothing has been drawn before the first frame, so there is no cascade to keep and all three
  // are drawn.
  EXPECT_TRUE(effects.layer_drawn(0) && effects.layer_drawn(1) && effects.layer_drawn(2));
  bool last_one = true;
  // From here the nearest cascade is drawn every frame while the other two take turns, exactly one
  // of them a frame. The first pass has no earlier turn to compare with, hence the check on i.
  for (int i = 0; i < 6; ++i) {
    frame(effects, env, camera);
    EXPECT_TRUE(effects.layer_drawn(0));
    EXPECT_NE(effects.layer_drawn(1), effects.layer_drawn(2)) << i;
    if (i > 0) {
      EXPECT_NE(effects.layer_drawn(1), last_one) << i;
    }
    last_one = effects.layer_drawn(1);
    // A kept cascade still names the matrix it was drawn with.
    for (uint32_t f = 1; f < 3; ++f)
      EXPECT_EQ(field<glm::mat4>(effects.block_bytes(), f * 64), effects.pass_matrix(f));
  }
  // A turn of 0.6 degrees redraws both at once; so does another map size.
  const glm::mat4 turn = glm::rotate(glm::mat4(1.0f), glm::radians(0.6f), glm::vec3(0, 0, 1));
  // A w of 0 makes this a direction, which the matrix can only turn.
  env.light_direction = glm::vec3(turn * glm::vec4(env.light_direction, 0.0f));
  frame(effects, env, camera);
  EXPECT_TRUE(effects.layer_drawn(1) && effects.layer_drawn(2));
  frame(effects, env, camera);
  // The joint redraw happens once; with the sun still again, the two go back to taking turns.
  EXPECT_NE(effects.layer_drawn(1), effects.layer_drawn(2));
  // The generation must rise when the map is remade at another size, because the kept cascades
  // were lost with the old texture.
  const uint64_t generation = effects.sun_map_generation();
  EffectSettings s;
  s.shadow_quality = 1024;
  effects.set_settings(s);
  frame(effects, env, camera);
  EXPECT_GT(effects.sun_map_generation(), generation);
  EXPECT_TRUE(effects.layer_drawn(1) && effects.layer_drawn(2));
  EXPECT_EQ(effects.statistics().cascades_drawn, 3u);
}

TEST_F(ShadowFittingTest, TheFocusMapNeedsTheSun) {
  SceneEffects effects(test_gpu().device);
  viewer::SceneEnvironment env = sunny_environment();
  const ShadowFocus cab{{0, 2, -3}, 3, {0, 1, 0}};
  frame(effects, env, effects_camera());
  effects.update_shadows(cab, std::nullopt);
  EXPECT_EQ(effects.statistics().focus_map, 1u);
  // The field holds the layer plus one, so that 0 can mean no focus map: cascades fill layers 0 to
  // 2, the focus map is layer 3, and 4 is stored.
  EXPECT_EQ(field<glm::vec4>(effects.block_bytes(), at_focus_params).x, 4);  // the layer after 3 cascades
  // A focus of radius 3 is 6 units across, spread over the 2048 texels of the default map.
  EXPECT_NEAR(field<glm::vec4>(effects.block_bytes(), at_focus_params).y, 6.0f / 2048, 1e-7);
  // The vector is the way the light travels, so a positive y means it shines upwards from under
  // the ground.
  env.light_direction = {0.3f, 0.5f, 0.2f};  // below the horizon
  frame(effects, env, effects_camera());
  effects.update_shadows(cab, std::nullopt);
  EXPECT_EQ(effects.statistics().cascades, 0u);
  EXPECT_EQ(effects.statistics().focus_map, 0u);
  EXPECT_EQ(field<glm::vec4>(effects.block_bytes(), at_focus_params).x, 0);
  // The sun map keeps its size through the night.
  EXPECT_EQ(wgpuTextureGetWidth(effects.sun_shadow_map()), 2048u);
}

// The cab's map turns with the cab: its up is the focus axis as seen from the sun, and the
// world's up when the focus gives none.
TEST_F(ShadowFittingTest, TheFocusMapsUpFollowsTheCabsAxis) {
  SceneEffects effects(test_gpu().device);
  const viewer::SceneEnvironment env = sunny_environment();
  // Pairs of the focus axis and the up it should give. The second axis has length 2, so its length
  // must not matter, and the last is zero, which has no direction to normalise.
  const glm::vec3 cases[][2] = {{{1, 0, 0}, {1, 0, 0}},
                                {{0, 0, -2}, {0, 0, -1}},
                                {{0.6f, 0, 0.8f}, {0.6f, 0, 0.8f}},
                                {{0, 0, 0}, {0, 1, 0}}};
  for (const auto& [axis, expected] : cases) {
    frame(effects, env, effects_camera());
    effects.update_shadows(ShadowFocus{{0, 2, -3}, 4, axis}, std::nullopt);
    ASSERT_EQ(effects.statistics().focus_map, 1u);
    // Undoes the plus one of the stored layer. The assertion above comes first because a stored 0
    // would wrap round to a huge index.
    const uint32_t layer = uint32_t(field<glm::vec4>(effects.block_bytes(), at_focus_params).x) - 1;
    const glm::mat4 m = effects.pass_matrix(layer);
    // Rows 1 and 2 of the map's matrix: its up and, negated, the way it looks.
    const glm::vec3 up = glm::normalize(glm::vec3(m[0][1], m[1][1], m[2][1]));
    const glm::vec3 looking = -glm::normalize(glm::vec3(m[0][2], m[1][2], m[2][2]));
    // Removes the part of the axis that lies along the view. Looking along (0.6, -0.8, 0), an axis
    // of (1, 0, 0) leaves (0.64, 0.48, 0), which normalises to (0.8, 0.6, 0).
    const glm::vec3 wanted = glm::normalize(expected - glm::dot(expected, looking) * looking);
    // Allows about 0.8 degrees. The sign counts, so a map turned upside down fails.
    EXPECT_GT(glm::dot(up, wanted), 0.9999f) << axis.x << " " << axis.y << " " << axis.z;
  }
}

TEST_F(ShadowFittingTest, LampChoiceLimitsHoldsAndSkips) {
  SceneEffects effects(test_gpu().device);
  viewer::SceneEnvironment env = sunny_environment();
  const ShadowFocus view{{0, 0, -10}, 6, {}};
  EffectSettings s;
  // One more than the limit: only eight of the twelve candidates get a shadow, in slots 6 to 13.
  // Slots 5 and 14 on either side read 0, the value for no lamp, which is why the lamps' ids start
  // above 0.
  s.lamp_shadows = 9;
  effects.set_settings(s);
  for (int i = 0; i < 12; ++i)
    env.lamps.push_back(spot_lamp({float(i % 4) - 1.5f, 4, -8.5f - float(i / 4)}, 12, 1, 100 + i));
  frame(effects, env, effects_camera());
  effects.update_shadows(std::nullopt, view);
  EXPECT_EQ(effects.statistics().lamp_shadows, 8u);
  EXPECT_EQ(effects.statistics().lamp_candidates, 12u);
  EXPECT_EQ(effects.lamp_shadow_slot(5), 0u);
  EXPECT_GE(effects.lamp_shadow_slot(6), 100u);
  EXPECT_EQ(effects.lamp_shadow_slot(14), 0u);

  // One slot: the lamp that holds it keeps it against 1.4 times its strength, not against 1.6.
  s.lamp_shadows = 1;
  effects.set_settings(s);
  env.lamps = {spot_lamp({0, 4, -10}, 12, 0.5f, 1)};
  frame(effects, env, effects_camera());
  // The holder is remembered from one update to the next, so each step below runs a whole frame
  // and update on the same effects object. The margin keeps two lamps of similar strength from
  // swapping the slot back and forth.
  effects.update_shadows(std::nullopt, view);
  ASSERT_EQ(effects.lamp_shadow_slot(6), 1u);
  env.lamps.push_back(spot_lamp({0.5f, 4, -10}, 12, 0.7f, 2));
  frame(effects, env, effects_camera());
  effects.update_shadows(std::nullopt, view);
  EXPECT_EQ(effects.lamp_shadow_slot(6), 1u);
  env.lamps[1] = spot_lamp({0.5f, 4, -10}, 12, 0.8f, 2);
  frame(effects, env, effects_camera());
  effects.update_shadows(std::nullopt, view);
  EXPECT_EQ(effects.lamp_shadow_slot(6), 2u);

  // A sphere lamp inside the focus never throws a shadow, however bright.
  env.lamps = {sphere_lamp({0, 1, -10}, 20, 5, 3)};
  frame(effects, env, effects_camera());
  effects.update_shadows(std::nullopt, view);
  EXPECT_EQ(effects.statistics().lamp_shadows, 0u);
  // A spot lamp at this very place won the slot above, so only the setting can be what keeps it
  // out now.
  s.lamp_shadows = 0;
  effects.set_settings(s);
  env.lamps = {spot_lamp({0, 4, -10}, 12, 1, 1)};
  frame(effects, env, effects_camera());
  effects.update_shadows(std::nullopt, view);
  EXPECT_EQ(effects.statistics().lamp_shadows, 0u);
  // The reach is the distance at which the last cascade ends, and switching lamp shadows off
  // leaves it alone.
  EXPECT_EQ(effects.shadow_reach(), 250);
}

}  // namespace
}  // namespace tarvelo::renderer
