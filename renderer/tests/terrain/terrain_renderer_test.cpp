// The terrain renderer on lavapipe: its pipelines, tiles that arrive on held tasks without a frame
// waiting, heights and colours read back from what it draws seen from above, water in both looks,
// and a long drive whose buffers it accounts for.

#include "tarvelo/renderer/terrain/terrain_renderer.h"

#include "gpu_errors.h"
#include "held_tasks.h"
#include "offscreen_target.h"
#include "route_fixture.h"

#include "tarvelo/ace_tool/png_codec.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/terrain/terrain_mesh.h"
#include "tarvelo/renderer/terrain/terrain_sampler.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <chrono>
#include <thread>

namespace tarvelo::renderer {
namespace {

using testing::ContentFolder;
using testing::HeldTasks;
using testing::Rgba;
using testing::test_gpu;
using testing::validation_errors;
using testing::vpath;

constexpr WGPUTextureFormat colour_format = WGPUTextureFormat_RGBA8Unorm;
constexpr uint32_t side = 256;
constexpr float low = 0, high = 200;  // heights the camera sees, metres

// Straight down on the tile at the local origin, north up: x and z across the target, height as
// reversed depth (higher is nearer).
glm::mat4 from_above(float half = 1024, float centre_x = 0) {
  glm::mat4 m(0.0f);
  m[0] = {1 / half, 0, 0, 0};
  m[1] = {0, 0, 1 / (high - low), 0};
  m[2] = {0, 1 / half, 0, 0};
  m[3] = {-centre_x / half, 0, -low / (high - low), 1};
  return m;
}

viewer::SceneEnvironment daylight() {
  viewer::SceneEnvironment env;
  env.sun_colour = {0.8f, 0.6f, 0.4f, 1};
  env.ambient_colour = {0.2f, 0.2f, 0.2f, 1};
  env.light_direction = {0, -1, 0};
  return env;
}

// A colour and a depth target seen from above; heights come back from its depth.
class Target : public testing::OffscreenTarget {
 public:
  explicit Target(const GpuDevice& gpu) : OffscreenTarget(gpu, side, side, colour_format, true) {}

  // One pass cleared to sky blue and depth 0; without colour, a depth-only pass.
  void render(const std::function<void(WGPURenderPassEncoder)>& draw, bool with_colour = true) {
    std::string error;
    EXPECT_TRUE(with_colour ? OffscreenTarget::render({0.4, 0.6, 0.9, 1}, draw, error)
                            : render_depth(draw, error))
        << error;
  }
  float height(uint32_t x, uint32_t y) const { return low + depth(x, y) * (high - low); }
  // The point of the local frame under a pixel's centre.
  static glm::vec2 ground(uint32_t x, uint32_t y, float half = 1024, float centre_x = 0) {
    return {centre_x + ((float(x) + 0.5f) / side * 2 - 1) * half, (1 - (float(y) + 0.5f) / side * 2) * half};
  }
  void save(const std::string& name) const {
    const std::vector<uint8_t> png = tools::encode_png(side, side, pixels());
    test_support::write_file(test_support::binary_dir() + "/renderer/" + name + ".png",
                             std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
  }
};

// Updates until no tile task is left, on the background queue.
bool settle(TerrainRenderer& terrain, const formats::RoutePosition& at) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (;;) {
    terrain.update(at);
    if (terrain.loading_tile_count() == 0) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Draws until every texture has arrived (and once more), then leaves the picture in the target.
bool draw_until_textured(TerrainRenderer& terrain, Target& target, const glm::mat4& camera,
                         const viewer::SceneEnvironment& env) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (bool last = false;;) {
    target.render([&](WGPURenderPassEncoder pass) { terrain.draw(pass, camera, env, nullptr); });
    if (last) return true;
    last = terrain.loading_texture_count() == 0;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

class TerrainGpu : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(gpu_.device, nullptr) << gpu_.error; }
  void TearDown() override { set_shading_switches({}); }

  GpuDevice& gpu_ = test_gpu();
  ContentFolder folder_;
};

TEST_F(TerrainGpu, BuildsEveryPipelineOnBothPaths) {
  for (uint32_t samples : {1u, 4u}) {
    set_frame_sample_count(samples);
    std::unique_ptr<TerrainRenderer> terrain;
    bool ready = false;
    // Its pipelines compile on the background queue: the first look at them waits, within the scope.
    EXPECT_EQ(validation_errors(gpu_,
                                [&] {
                                  terrain = std::make_unique<TerrainRenderer>(
                                      gpu_.device, colour_format, folder_.mount(), vpath("ROUTES/R"),
                                      formats::RoutePosition{}, 2);
                                  ready = terrain->is_ready();
                                }),
              "")
        << samples << " samples";
    EXPECT_TRUE(ready);
    EXPECT_FALSE(terrain->compiling());
  }
  set_frame_sample_count(1);
  TerrainRenderer none(nullptr, colour_format, folder_.mount(), vpath("ROUTES/R"), {}, 2);
  EXPECT_FALSE(none.is_ready());
}

TEST_F(TerrainGpu, NothingWaitsForTilesOrTextures) {
  testing::write_route_fixture(folder_, "draw");
  // Two neighbours with files of their own; the rest of the 5 × 5 square has none.
  for (const auto& [x, z] : {std::pair{0, -1}, std::pair{-1, 0}})
    for (const char* end : {".t", "_y.raw"})
      folder_.write("ROUTES/DRAW/TILES/" + formats::terrain_tile_name(x, z) + end,
                    test_support::read_file(folder_.root() /
                                            ("ROUTES/DRAW/TILES/" + formats::terrain_tile_name(0, 0) + end)));
  HeldTasks tasks;
  {
    TerrainRenderer terrain(gpu_.device, colour_format, folder_.mount(), vpath("ROUTES/DRAW"), {}, 2, &tasks);
    Target target(gpu_);
    auto draw = [&] {
      target.render(
          [&](WGPURenderPassEncoder pass) { terrain.draw(pass, from_above(), daylight(), nullptr); });
    };
    terrain.update({});
    draw();
    // Two tasks at most: the camera's own tile first, then (0, −1).
    EXPECT_EQ(tasks.waiting(), 2u);
    EXPECT_EQ(terrain.loading_tile_count(), 2u);
    EXPECT_EQ(terrain.resident_tile_count(), 0u);
    ASSERT_TRUE(tasks.run_next());
    terrain.update({});
    EXPECT_EQ(terrain.resident_tiles(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
    EXPECT_EQ(terrain.loading_tile_count(), 2u);  // (0, −1) still held, (−1, 0) started

    // The decode of Base.ace is held too: the frame goes on without its patches.
    draw();
    EXPECT_EQ(terrain.loading_texture_count(), 1u);
    EXPECT_EQ(target.height(60, 128), low);                   // a Base.ace patch, left out
    EXPECT_EQ(target.pixel(200, 128), (Rgba{0, 0, 0, 255}));  // no texture named: black
    // A task that never ran, like one that threw, fails its tile quietly and is not asked again.
    const size_t posted = tasks.posted();
    while (tasks.waiting() > 1) tasks.drop_next();
    tasks.run_all();
    EXPECT_NO_THROW(terrain.update({}));
    tasks.run_all();
    for (int i = 0; i < 30; ++i) {
      terrain.update({});
      tasks.run_all();
    }
    EXPECT_EQ(terrain.loading_tile_count(), 0u);
    EXPECT_EQ(terrain.resident_tile_count(), 1u);
    // Nor are the tiles without a file: they never took a task.
    EXPECT_EQ(tasks.posted(), posted);
    draw();
    EXPECT_EQ(terrain.loading_texture_count(), 0u);
    draw();
    EXPECT_GT(target.height(60, 128), 50);
  }
  EXPECT_EQ(terrain_buffer_bytes(), 0u);
}

TEST_F(TerrainGpu, DrawnHeightsAndColoursFromAbove) {
  testing::write_route_fixture(folder_, "draw");
  const auto vfs = folder_.mount();
  TerrainRenderer terrain(gpu_.device, colour_format, vfs, vpath("ROUTES/DRAW"), {}, 0);
  ASSERT_TRUE(settle(terrain, {}));
  ASSERT_EQ(terrain.resident_tile_count(), 1u);
  TerrainSampler sampler(vfs, vpath("ROUTES/DRAW/TILES"));
  Target target(gpu_);
  const viewer::SceneEnvironment env = daylight();

  auto expect_heights = [&](const char* what) {
    int checked = 0;
    for (uint32_t y = 8; y < side - 16; y += 24)
      for (uint32_t x = 8; x < side - 16; x += 24) {
        const glm::vec2 at = Target::ground(x, y);
        const std::optional<float> h = sampler.height_at(0, 0, at.x, at.y);
        ASSERT_TRUE(h);
        EXPECT_NEAR(target.height(x, y), *h, 0.01) << what << " at " << x << ", " << y;
        ++checked;
      }
    EXPECT_EQ(checked, 100);
  };

  terrain.prepare_depth_draws();
  EXPECT_EQ(validation_errors(gpu_,
                              [&] {
                                target.render(
                                    [&](WGPURenderPassEncoder pass) {
                                      terrain.draw_depth(pass, 4, from_above(), DepthPassKind::camera_depth);
                                    },
                                    false);
                              }),
            "");
  expect_heights("depth pass");

  ASSERT_TRUE(draw_until_textured(terrain, target, from_above(), env));
  expect_heights("main pass");
  target.save("terrain_from_above");
  // West half: Base.ace (200, 120, 40) under the grey micro texture, lit by the sun's diffuse.
  for (uint32_t y : {20u, 128u, 230u})
    for (uint32_t x : {10u, 64u, 120u}) {
      const Rgba c = target.pixel(x, y);
      EXPECT_NEAR(c.r, 200 * 0.8 * 256 / 255.0, 2) << x << ", " << y;
      EXPECT_NEAR(c.g, 120 * 0.6 * 256 / 255.0, 2);
      EXPECT_NEAR(c.b, 40 * 0.4 * 256 / 255.0, 2);
      EXPECT_EQ(target.pixel(x + 128, y), (Rgba{0, 0, 0, 255}));  // east half: no texture, black
    }

  terrain.set_shading_path(1);
  EXPECT_EQ(
      validation_errors(gpu_, [&] { ASSERT_TRUE(draw_until_textured(terrain, target, from_above(), env)); }),
      "");
  expect_heights("experimental path");
  EXPECT_GT(target.pixel(64, 128).r, 100);

  // For a look as a player would have it: along the slope, under a low sun, in fog.
  viewer::SceneEnvironment evening = env;
  evening.light_direction = {0.8f, -0.25f, 0.3f};
  evening.fog_colour = {0.75f, 0.7f, 0.65f, 1};
  evening.fog_start = 500;
  evening.fog_end = 3000;
  glm::mat4 projection(0.0f);  // reversed depth to infinity
  projection[0][0] = projection[1][1] = 1.7f;
  projection[3][2] = 1;
  projection[2][3] = -1;
  const glm::mat4 eye_view =
      projection * glm::lookAt(glm::vec3(-950, 140, 950), glm::vec3(300, 40, -300), glm::vec3(0, 1, 0));
  terrain.set_shading_path(0);
  target.render([&](WGPURenderPassEncoder pass) { terrain.draw(pass, eye_view, evening, nullptr); });
  target.save("terrain_perspective");
}

TEST_F(TerrainGpu, WaterLayersInWinterAndOwnSurfacesOtherwise) {
  testing::write_route_fixture(folder_, "water");
  TerrainRenderer terrain(gpu_.device, colour_format, folder_.mount(), vpath("ROUTES/WATER"), {}, 1);
  ASSERT_TRUE(settle(terrain, {}));
  ASSERT_EQ(terrain.resident_tile_count(), 2u);
  EXPECT_EQ(terrain.water_quad_count(), 7u);  // 12 and 30 water vertices

  formats::WaterSettings water;
  water.layers.resize(1);
  water.layers[0].shader.shader = "TexDiff";
  water.layers[0].shader.texture = "Water.ace";
  terrain.load_water_layers(&water, {vpath("ROUTES/WATER/TEXTURES"), vpath("GLOBAL/TEXTURES")});
  ShadingSwitches switches;
  switches.native_water = true;
  set_shading_switches(switches);
  terrain.set_season(3, 0);
  Target target(gpu_);
  const glm::mat4 camera = from_above(2048, 1024);  // both tiles
  viewer::SceneEnvironment env = daylight();
  env.fog_colour = {0.7f, 0.8f, 0.9f, 0};  // the horizon the surfaces reflect
  terrain.advance(0, {0, 1500, 0});

  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(draw_until_textured(terrain, target, camera, env));
  ASSERT_TRUE(draw_until_textured(terrain, target, camera, env));
  const std::string lines = ::testing::internal::GetCapturedStdout();
  // The ground's Grass.ace is missing: said once, drawn black.
  EXPECT_EQ(lines.find("terrain texture 'ROUTES/WATER/TERRTEX/Grass.ace': "), 0u) << lines;
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 1);
  target.save("terrain_water_layers");
  EXPECT_FALSE(terrain.native_water());
  EXPECT_FALSE(terrain.native_water_loaded());
  // Patch 5 of tile (0, 0) is water: the layer's blue (20, 60, 220) in the sun; patch 6 is ground.
  const Rgba wet = target.pixel(48, 112), dry = target.pixel(80, 112);
  EXPECT_NEAR(wet.r, 20 * 0.8 * 256 / 255.0, 2);
  EXPECT_NEAR(wet.b, 220 * 0.4 * 256 / 255.0, 2);
  EXPECT_EQ(dry, (Rgba{0, 0, 0, 255}));

  // A layer without a texture stays opaque black.
  water.layers[0].shader.texture = "";
  water.layers[0].shader.shader = "BlendATexDiff";
  terrain.load_water_layers(&water, {vpath("ROUTES/WATER/TEXTURES")});
  ASSERT_TRUE(draw_until_textured(terrain, target, camera, env));
  EXPECT_EQ(target.pixel(48, 112), (Rgba{0, 0, 0, 255}));

  // In summer the program's own surfaces: both tiles have one, drawn after the models.
  auto draw_with_surfaces = [&] {
    target.render([&](WGPURenderPassEncoder pass) {
      terrain.draw(pass, camera, env, nullptr);
      terrain.draw_surfaces(pass);
    });
  };
  terrain.set_season(1, 0);
  EXPECT_EQ(validation_errors(gpu_, draw_with_surfaces), "");
  EXPECT_TRUE(terrain.native_water());
  EXPECT_TRUE(terrain.native_water_loaded());
  EXPECT_EQ(terrain.water_tiles_drawn(), 2u);
  target.save("terrain_water_surfaces");
  EXPECT_NE(target.pixel(48, 112), (Rgba{0, 0, 0, 255}));
  terrain.set_shading_path(1);
  EXPECT_EQ(validation_errors(gpu_, draw_with_surfaces), "");
  EXPECT_EQ(terrain.water_tiles_drawn(), 2u);
}

// A tile's own buffers; the index buffer of its grid is the renderer's, counted once.
uint64_t mesh_bytes(const TerrainTileMesh& m) {
  return m.vertices.size() * sizeof(TerrainVertex) + m.patch_uvs.size() * sizeof(TerrainPatchUv) +
         m.water_vertices.size() * sizeof(WaterVertex) +
         (m.surface_indices.empty()
              ? 0
              : m.surface_vertices.size() * sizeof(SurfaceVertex) + m.surface_indices.size() * 4);
}

TEST_F(TerrainGpu, LongDriveKeepsTheTilesNearTheCamera) {
  testing::write_route_fixture(folder_, "drive");
  const auto vfs = folder_.mount();
  const core::VirtualPath tiles = vpath("ROUTES/DRIVE/TILES");
  const std::string missing = formats::terrain_tile_name(20, 0);
  {
    TerrainRenderer terrain(gpu_.device, colour_format, vfs, vpath("ROUTES/DRIVE"), {}, 2);
    for (int x = 0; x < 40; ++x) {
      ASSERT_TRUE(settle(terrain, {x, 0, 0, 0, 0})) << x;
      ASSERT_LE(terrain.resident_tile_count(), 49u);
      uint64_t sum = 0, grid = 0;
      for (const auto& [tx, tz] : terrain.resident_tiles()) {
        EXPECT_LE(std::abs(tx - x), 3);
        EXPECT_LE(std::abs(tz), 3);
        if (x % 8 == 0 || x == 39) {
          const TerrainTileMesh mesh = build_terrain_tile_mesh(vfs, tiles, tx, tz);
          sum += mesh_bytes(mesh);
          grid = mesh.indices->size() * 4;  // the drive's tiles all have the one grid
        }
      }
      for (int dz = -2; dz <= 2; ++dz)
        for (int dx = -2; dx <= 2; ++dx) {
          const std::pair<int32_t, int32_t> tile{x + dx, dz};
          const auto resident = terrain.resident_tiles();
          const bool missing_tile = tile == std::pair<int32_t, int32_t>{20, 0};
          EXPECT_EQ(std::count(resident.begin(), resident.end(), tile), missing_tile ? 0 : 1);
        }
      if (x % 8 == 0 || x == 39) {
        EXPECT_EQ(terrain_buffer_bytes(), sum + grid) << x;
      }
      if (x == 23) {
        // The missing tile arrives, but the renderer has given up on it.
        for (const char* end : {".t", "_y.raw"})
          folder_.write("ROUTES/DRIVE/TILES/" + missing + end,
                        test_support::read_file(folder_.root() / ("ROUTES/DRIVE/TILES/" +
                                                                  formats::terrain_tile_name(19, 0) + end)));
        vfs->rebuild_index();
      }
    }
    ASSERT_TRUE(settle(terrain, {20, 0, 0, 0, 0}));
    const auto resident = terrain.resident_tiles();
    EXPECT_EQ(std::count(resident.begin(), resident.end(), std::pair<int32_t, int32_t>{20, 0}), 0);
  }
  EXPECT_EQ(terrain_buffer_bytes(), 0u);
}

TEST(TerrainTiles, ABufferTheDeviceRefusesFailsItsTile) {
  ContentFolder folder;
  testing::write_route_fixture(folder, "draw");
  HeldTasks tasks;
  TerrainRenderer terrain(nullptr, colour_format, folder.mount(), vpath("ROUTES/DRAW"), {}, 0, &tasks);
  terrain.update({});
  tasks.run_all();
  terrain.update({});
  terrain.update({});
  EXPECT_EQ(terrain.resident_tile_count(), 0u);
  EXPECT_EQ(terrain.loading_tile_count(), 0u);
  EXPECT_EQ(tasks.posted(), 1u);
  EXPECT_EQ(terrain_buffer_bytes(), 0u);
}

}  // namespace
}  // namespace tarvelo::renderer
