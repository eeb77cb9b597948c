// A frame of 25 resident terrain tiles (64 samples, 16 patches each) drawn on the renderer tests'
// device (lavapipe's Vulkan) into their 1024 × 768 offscreen target with depth, seen along the
// route from above its middle, submitted and waited for; the anchor is the same pass with nothing
// drawn. Counter "drawn": the share of the picture the terrain covers.
#include <benchmark/benchmark.h>

#include <webgpu/wgpu.h>

#include <glm/gtc/matrix_transform.hpp>

#include <chrono>
#include <cmath>
#include <memory>
#include <thread>

#include "../../renderer/tests/offscreen_target.h"
#include "bench_route_fixture.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/terrain/terrain_renderer.h"

namespace {

using namespace tarvelo;
constexpr uint32_t width = 1024, height = 768;

struct Scene {
  renderer::GpuDevice& gpu = renderer::testing::test_gpu();
  std::unique_ptr<renderer::testing::OffscreenTarget> target;
  std::unique_ptr<renderer::TerrainRenderer> terrain;
  glm::mat4 camera{1.0f};
  viewer::SceneEnvironment env;

  Scene() {
    if (!gpu.device) return;
    target = std::make_unique<renderer::testing::OffscreenTarget>(gpu, width, height,
                                                                  WGPUTextureFormat_RGBA8Unorm, true);
    terrain = std::make_unique<renderer::TerrainRenderer>(
        gpu.device, WGPUTextureFormat_RGBA8Unorm, bench::route_fixture("drive"),
        *core::VirtualPath::parse("ROUTES/DRIVE"), formats::RoutePosition{5, 0, 0, 0, 0}, 2);
    while (terrain->resident_tile_count() < 25) {
      terrain->update({5, 0, 0, 0, 0});
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Reversed depth to infinity: depth = near / distance.
    const float f = 1 / std::tan(glm::radians(30.0f)), near = 1;
    glm::mat4 projection(0.0f);
    projection[0][0] = f * height / width;
    projection[1][1] = f;
    projection[3][2] = near;
    projection[2][3] = -1;
    camera = projection * glm::lookAt(glm::vec3(-2500, 400, 0), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
    env.sun_colour = {0.9f, 0.85f, 0.8f, 1};
    env.ambient_colour = {0.3f, 0.3f, 0.35f, 1};
    env.light_direction = {0.3f, -1, 0.2f};
    env.fog_colour = {0.7f, 0.75f, 0.8f, 1};
    env.fog_start = 1000;
    env.fog_end = 6000;
  }

  void draw(WGPURenderPassEncoder pass, bool draw_terrain) {
    if (draw_terrain) terrain->draw(pass, camera, env, nullptr);
  }

  void frame(bool draw_terrain) {
    target->submit({0, 0, 0, 0}, [&](WGPURenderPassEncoder pass) { draw(pass, draw_terrain); });
    wgpuDevicePoll(gpu.device, true, nullptr);
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

void run(benchmark::State& state, bool draw_terrain) {
  Scene& s = scene();
  if (!s.gpu.device) {
    state.SkipWithError(s.gpu.error.c_str());
    return;
  }
  for (int i = 0; i < 3; ++i) s.frame(draw_terrain);  // textures settle (missing ones fall back)
  for (auto _ : state) s.frame(draw_terrain);
  // The share of the picture that is not the cleared background, to see that the frame drew.
  std::string error;
  s.target->render(
      {0, 0, 0, 0}, [&](WGPURenderPassEncoder pass) { s.draw(pass, draw_terrain); }, error);
  size_t drawn = 0;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) drawn += s.target->pixel(x, y).a != 0;
  state.counters["drawn"] = double(drawn) / double(width * height);
}

void BM_EmptyPass(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_EmptyPass)->Unit(benchmark::kMillisecond);

void BM_TerrainFrame25Tiles(benchmark::State& state) { run(state, true); }
BENCHMARK(BM_TerrainFrame25Tiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
