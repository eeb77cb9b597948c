// The scene effects change what the terrain's experimental path draws: a ridge's shadow under a
// low sun falls exactly where the test's own march towards the sun says, and nowhere else; far
// ground turns towards the haze.

#include "effects_fixture.h"
#include "route_fixture.h"

#include "tarvelo/ace_tool/png_codec.h"
#include "tarvelo/renderer/device/texture_readback.h"
#include "tarvelo/renderer/terrain/terrain_renderer.h"
#include "tarvelo/renderer/terrain/terrain_sampler.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace tarvelo::renderer {
namespace {

using namespace testing;

constexpr uint32_t side = 256;
constexpr WGPUColor clear_colour{0.4, 0.6, 0.9, 1};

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
      target_.record(encoder, clear_colour, [&](WGPURenderPassEncoder pass) {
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

  // Into the build tree, to be looked at.
  static void save(const std::string& name, const std::vector<uint8_t>& pixels) {
    const std::vector<uint8_t> png = tools::encode_png(side, side, pixels);
    test_support::write_file(test_support::binary_dir() + "/renderer/" + name + ".png",
                             std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }

  ContentFolder folder_;
  std::shared_ptr<core::Vfs> vfs_;
  std::unique_ptr<TerrainRenderer> terrain_;
  SceneEffects effects_{test_gpu().device};
  OffscreenTarget target_{test_gpu(), side, side, WGPUTextureFormat_RGBA8Unorm, true};
};

EffectSettings only(bool shadows, bool aerial, bool ao = false, bool show_ao = false) {
  EffectSettings s;
  s.effect_shadows = shadows;
  s.effect_aerial = aerial;
  s.effect_ao = ao;
  s.show_ao = show_ao;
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
  save("effects_ridge_shadow_on", with);
  save("effects_ridge_shadow_off", without);

  TerrainSampler sampler(vfs_, vpath("ROUTES/RIDGE/TILES"));
  const glm::vec3 towards = glm::normalize(-env.light_direction);
  // Whether the ridge stands between the ground point at (x, z) and the sun.
  auto shadowed = [&](float x, float z) {
    for (float t = 0.5f; t < 120; t += 1) {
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
  save("effects_haze_on", with);
  save("effects_haze_off", without);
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

// The pixel a world point lands on.
size_t pixel_of(const EffectsCamera& camera, glm::vec3 p) {
  const glm::vec4 clip = camera.projection * camera.view * glm::vec4(p, 1.0f);
  const uint32_t x = uint32_t((clip.x / clip.w * 0.5f + 0.5f) * side);
  const uint32_t y = uint32_t((0.5f - clip.y / clip.w * 0.5f) * side);
  EXPECT_TRUE(x < side && y < side);
  return (size_t(std::min(y, side - 1)) * side + std::min(x, side - 1)) * 4;
}

// The AO term shown alone: every pixel is either the clear colour or grey.
void expect_grey(const std::vector<uint8_t>& picture) {
  auto is_clear = [](const uint8_t* p) {
    const double c[3] = {clear_colour.r, clear_colour.g, clear_colour.b};
    for (int k = 0; k < 3; ++k)
      if (std::abs(p[k] - c[k] * 255) > 1) return false;
    return true;
  };
  int drawn = 0, coloured = 0;
  std::string first;
  for (size_t i = 0; i < picture.size(); i += 4) {
    const uint8_t r = picture[i], g = picture[i + 1], b = picture[i + 2];
    if (is_clear(&picture[i])) continue;
    ++drawn;
    if (std::max({r, g, b}) - std::min({r, g, b}) <= 1) continue;
    if (coloured++ == 0)
      first = "pixel " + std::to_string(i / 4) + ": " + std::to_string(r) + ", " + std::to_string(g) + ", " +
              std::to_string(b);
  }
  EXPECT_EQ(coloured, 0) << first;
  EXPECT_GT(drawn, int(side * side / 4));
}

// Red, the channel the orange ground is brightest in.
int brightness(const std::vector<uint8_t>& picture, const EffectsCamera& camera, glm::vec3 p) {
  return picture[pixel_of(camera, p)];
}

TEST_F(EffectsPicture, OcclusionDarkensTheValleyAndNotTheOpenPlane) {
  // Along the V between the ridges (its bottom at x = 32 m), from 30 m south and 25 m up.
  EffectsCamera valley = effects_camera({32, 25, 30}, {0, 0, -1}, side, side);
  valley.view = glm::lookAtRH(valley.eye, glm::vec3(32, 0, 0), glm::vec3(0, 1, 0));
  valley.projection = glm::perspectiveRH_ZO(valley.fov, 1.0f, valley.far, valley.near);
  const std::vector<uint8_t> in_valley = draw(only(false, false, true, true), valley, low_sun());
  // West of the ridges, towards the open plane from 20 m up.
  EffectsCamera plane = effects_camera({-100, 20, 0}, {1, 0, 0}, side, side);
  plane.view = glm::lookAtRH(plane.eye, glm::vec3(-64, 0, 0), glm::vec3(0, 1, 0));
  plane.projection = glm::perspectiveRH_ZO(plane.fov, 1.0f, plane.far, plane.near);
  const std::vector<uint8_t> open = draw(only(false, false, true, true), plane, low_sun());
  save("effects_ao_term_valley", in_valley);
  expect_grey(in_valley);
  expect_grey(open);
  for (float z : {-6.0f, 0.0f, 6.0f}) {
    EXPECT_LT(in_valley[pixel_of(valley, {32, 0, z})] / 255.0f, 0.8f) << z;
    EXPECT_GE(open[pixel_of(plane, {-82, 0, z})] / 255.0f, 0.95f) << z;
  }

  // In the picture itself, under a grey sky where the ambient light is most of it: the valley's
  // floor darkens with the term, the open plane keeps its brightness.
  viewer::SceneEnvironment overcast = low_sun();
  overcast.sun_colour = {0.2f, 0.2f, 0.2f, 1};
  overcast.ambient_colour = {0.7f, 0.7f, 0.7f, 1};
  const std::vector<uint8_t> valley_with = draw(only(false, false, true), valley, overcast);
  const std::vector<uint8_t> valley_without = draw(only(false, false), valley, overcast);
  const std::vector<uint8_t> open_with = draw(only(false, false, true), plane, overcast);
  const std::vector<uint8_t> open_without = draw(only(false, false), plane, overcast);
  save("effects_ao_valley_on", valley_with);
  save("effects_ao_valley_off", valley_without);
  for (float z : {-6.0f, 0.0f, 6.0f}) {
    const glm::vec3 floor{32, 0, z}, far_off{-82, 0, z};
    EXPECT_LT(brightness(valley_with, valley, floor), brightness(valley_without, valley, floor) * 0.9) << z;
    EXPECT_NEAR(brightness(open_with, plane, far_off), brightness(open_without, plane, far_off), 3) << z;
  }
}

TEST_F(EffectsPicture, ClusteredLampsLightOnlyWithinTheirReach) {
  // At night, straight down from 200 m on a lamp 5 m over the plane west of the ridges.
  const glm::vec3 lamp{-300, 5, 0};
  EffectsCamera camera = effects_camera({-300, 200, 0}, {0, -1, 0}, side, side);
  camera.view = glm::lookAtRH(camera.eye, glm::vec3(-300, 0, 0), glm::vec3(0, 0, -1));
  camera.projection = glm::perspectiveRH_ZO(camera.fov, 1.0f, camera.far, camera.near);
  viewer::SceneEnvironment night = low_sun();
  night.sun_colour = {0, 0, 0, 1};
  night.ambient_colour = {0.1f, 0.1f, 0.1f, 1};
  night.light_direction = {0, 1, 0};
  night.haze_colour = {0, 0, 0};  // no daylight to dim the lamps
  night.lamps = {sphere_lamp(lamp, 30, 1)};
  EffectSettings clusters = only(false, false);
  clusters.effect_clusters = 1;
  const std::vector<uint8_t> lit = draw(clusters, camera, night);
  const std::vector<uint8_t> dark = draw(only(false, false), camera, night);
  save("effects_lamp_on", lit);
  const float half = 200 * std::tan(camera.fov / 2);
  int inside = 0, outside = 0;
  for (uint32_t y = 2; y < side; y += 4)
    for (uint32_t x = 2; x < side; x += 4) {
      const glm::vec3 ground{-300 + ((float(x) + 0.5f) / side * 2 - 1) * half, 0,
                             ((float(y) + 0.5f) / side * 2 - 1) * half};
      const float d = glm::length(ground - lamp);
      const size_t i = (size_t(y) * side + x) * 4;
      if (d > 32) {
        EXPECT_EQ(lit[i], dark[i]) << x << ", " << y;
        ++outside;
      } else if (d < 15) {
        EXPECT_GT(lit[i], dark[i] + 10) << x << ", " << y;
        ++inside;
      }
    }
  EXPECT_GT(inside, 20);
  EXPECT_GT(outside, 1000);
}

}  // namespace
}  // namespace tarvelo::renderer
