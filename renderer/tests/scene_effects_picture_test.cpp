// The scene effects change what the terrain's experimental path draws: a ridge's shadow under a
// low sun falls exactly where the test's own march towards the sun says, and nowhere else; far
// ground turns towards the haze.

#include "effects_fixture.h"
#include "route_fixture.h"

#include "tarvelo/renderer/terrain_renderer.h"
#include "tarvelo/renderer/terrain_sampler.h"
#include "tarvelo/renderer/texture_readback.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tarvelo::renderer {
namespace {

using namespace testing;

constexpr uint32_t side = 256;

viewer::SceneEnvironment low_sun() {
  viewer::SceneEnvironment env = sunny_environment();
  env.sun_colour = {0.9f, 0.9f, 0.9f, 1};
  env.ambient_colour = {0.3f, 0.3f, 0.3f, 1};
  env.light_direction = {1, -1, 0};  // from the west, 45 degrees up
  return env;
}

class EffectsPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(test_gpu().device, nullptr) << test_gpu().error;
    write_route_fixture(folder_, "ridge");
    vfs_ = folder_.mount();
    terrain_ = std::make_unique<TerrainRenderer>(test_gpu().device, WGPUTextureFormat_RGBA8Unorm, vfs_,
                                                 vpath("ROUTES/RIDGE"), formats::RoutePosition{}, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (terrain_->resident_tile_count() == 0 || terrain_->loading_tile_count() > 0) {
      terrain_->update({});
      ASSERT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    terrain_->set_shading_path(1);
  }

  // One frame as the window loop draws it: effects, depth passes through the terrain, main pass.
  std::vector<uint8_t> draw(const EffectSettings& settings, const EffectsCamera& camera,
                            const viewer::SceneEnvironment& env) {
    effects_.set_settings(settings);
    effects_.begin_frame(camera, env, true, CloudShadow{});
    effects_.update_shadows(std::nullopt, std::nullopt);
    terrain_->prepare_depth_draws();
    const glm::mat4 view_projection = camera.projection * camera.view;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (bool last = false;;) {
      WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(test_gpu().device, nullptr);
      effects_.record_serial(
          encoder, [&](WGPURenderPassEncoder pass, unsigned index, const glm::mat4& m, DepthPassKind kind) {
            terrain_->draw_depth(pass, index, m, kind);
          });
      target_.record(encoder, {0.4, 0.6, 0.9, 1}, [&](WGPURenderPassEncoder pass) {
        terrain_->draw(pass, view_projection, env, effects_.bind_group());
      });
      WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
      WGPUQueue queue = wgpuDeviceGetQueue(test_gpu().device);
      wgpuQueueSubmit(queue, 1, &commands);
      wgpuQueueRelease(queue);
      wgpuCommandBufferRelease(commands);
      wgpuCommandEncoderRelease(encoder);
      if (last) break;
      last = terrain_->loading_texture_count() == 0;
      EXPECT_LT(std::chrono::steady_clock::now(), deadline);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::string error;
    auto pixels = read_texture_rgba8(test_gpu(), target_.texture(), side, side, error);
    EXPECT_EQ(error, "");
    return pixels;
  }

  ContentFolder folder_;
  std::shared_ptr<core::Vfs> vfs_;
  std::unique_ptr<TerrainRenderer> terrain_;
  SceneEffects effects_{test_gpu().device};
  OffscreenTarget target_{test_gpu(), side, side, WGPUTextureFormat_RGBA8Unorm, true};
};

EffectSettings only(bool shadows, bool aerial) {
  EffectSettings s;
  s.effect_shadows = shadows;
  s.effect_aerial = aerial;
  s.effect_ao = 0;
  s.effect_clusters = 0;
  s.lamp_shadows = 0;
  s.shadow_cab = 0;
  s.shadow_distance = 1000;
  return s;
}

TEST_F(EffectsPicture, TheRidgeShadowsWhatTheSunCannotReach) {
  // Straight down from 500 m, north up.
  EffectsCamera camera = effects_camera({0, 500, 0}, {0, -1, 0}, side, side);
  camera.view = glm::lookAtRH(camera.eye, glm::vec3(0, 0, 0), glm::vec3(0, 0, -1));
  camera.far = 1200;
  camera.near = 1;
  camera.projection = glm::perspectiveRH_ZO(camera.fov, 1.0f, camera.far, camera.near);
  const viewer::SceneEnvironment env = low_sun();
  const std::vector<uint8_t> with = draw(only(true, false), camera, env);
  const std::vector<uint8_t> without = draw(only(false, false), camera, env);
  ASSERT_EQ(with.size(), side * side * 4u);

  TerrainSampler sampler(vfs_, vpath("ROUTES/RIDGE/TILES"));
  const glm::vec3 towards = glm::normalize(-env.light_direction);
  // Whether the ridge stands between the ground point at (x, z) and the sun.
  auto shadowed = [&](float x, float z) {
    for (float t = 0.5f; t < 100; t += 1) {
      const glm::vec3 q = glm::vec3(x, 0, z) + towards * t;
      const std::optional<float> h = sampler.height_at(0, 0, q.x, q.z);
      if (h && *h > q.y) return true;
    }
    return false;
  };
  const float half = 500 * std::tan(camera.fov / 2);  // of the ground the camera sees
  int dark = 0, lit = 0;
  for (uint32_t y = 2; y < side; y += 4)
    for (uint32_t x = 2; x < side; x += 4) {
      const float gx = ((float(x) + 0.5f) / side * 2 - 1) * half;
      const float gz = ((float(y) + 0.5f) / side * 2 - 1) * half;
      const std::optional<float> h = sampler.height_at(0, 0, gx, gz);
      if (!h || *h > 0.01f) continue;  // on the ridge's flanks
      const bool in = shadowed(gx - 4, gz) && shadowed(gx + 4, gz);
      const bool out = !shadowed(gx - 4, gz) && !shadowed(gx + 4, gz);
      const size_t i = (size_t(y) * side + x) * 4;
      if (in) {
        EXPECT_LT(with[i], without[i] * 0.8) << x << ", " << y;
        ++dark;
      } else if (out) {
        EXPECT_NEAR(with[i], without[i], 3) << x << ", " << y;
        ++lit;
      }
    }
  EXPECT_GT(dark, 50);
  EXPECT_GT(lit, 500);
}

TEST_F(EffectsPicture, FarGroundTurnsTowardsTheHaze) {
  // Along the plane, looking north from 20 m up and 800 m south, away from the ridge's side.
  EffectsCamera camera =
      effects_camera({-500, 20, 900}, glm::normalize(glm::vec3(0, -0.06f, -1)), side, side);
  camera.far = 3000;
  camera.projection = glm::perspectiveRH_ZO(camera.fov, 1.0f, camera.far, camera.near);
  viewer::SceneEnvironment env = low_sun();
  env.haze_colour = {0.2f, 0.4f, 0.95f};
  env.fog_end = 600;     // thick air, so 1500 m of it shows
  env.fog_colour.a = 0;  // and no fog of the RTS kind over it
  const std::vector<uint8_t> with = draw(only(false, true), camera, env);
  const std::vector<uint8_t> without = draw(only(false, false), camera, env);
  // Blue haze over orange ground: far rows gain blue, near rows hardly change.
  auto blue_gain = [&](uint32_t y) {
    const size_t i = (size_t(y) * side + side / 2) * 4;
    return int(with[i + 2]) - int(without[i + 2]);
  };
  uint32_t far_row = side;
  for (uint32_t y = 0; y < side; ++y) {
    const size_t i = (size_t(y) * side + side / 2) * 4;
    if (without[i] > 100 && without[i + 2] < 80) {  // the first ground row below the sky
      far_row = y + 2;
      break;
    }
  }
  ASSERT_LT(far_row, side / 2);
  EXPECT_GT(blue_gain(far_row), 40);
  EXPECT_LT(std::abs(blue_gain(side - 2)), blue_gain(far_row) / 3);
}

}  // namespace
}  // namespace tarvelo::renderer
