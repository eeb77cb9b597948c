// The scene effects' CPU work of a frame with 2000 lamps (gathering, cascades, focus map, lamp
// choice, two block uploads), against std::sort of 2000 floats in the same run. Aim: at most
// 0.5 ms a frame.

#include "../../renderer/tests/effects/effects_fixture.h"

#include <benchmark/benchmark.h>

#include <webgpu/wgpu.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

using namespace tarvelo::renderer;
using tarvelo::viewer::SceneEnvironment;

constexpr int lamp_count = 2000;

SceneEnvironment lamp_environment() {
  SceneEnvironment env = testing::sunny_environment();
  std::mt19937 random(11);
  std::uniform_real_distribution<float> where(-400, 400), reach(2, 30);
  for (int i = 0; i < lamp_count; ++i) {
    const glm::vec3 p{where(random), 4, where(random)};
    env.lamps.push_back(i % 2 ? testing::spot_lamp(p, reach(random), 1, i + 1)
                              : testing::sphere_lamp(p, reach(random), 1, i + 1));
  }
  return env;
}

void BM_SceneEffectsFrame(benchmark::State& state) {
  GpuDevice& gpu = testing::test_gpu();
  if (!gpu.device) {
    state.SkipWithError("no GPU device");
    return;
  }
  SceneEffects effects(gpu.device);
  const SceneEnvironment env = lamp_environment();
  const EffectsCamera camera = testing::effects_camera({0, 3, 0}, {0, 0, -1}, 1920, 1080);
  const ShadowFocus cab{{0, 2, -4}, 4, {0, 1, 0}};
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  for (auto _ : state) {
    effects.begin_frame(camera, env, true, CloudShadow{});
    effects.update_shadows(cab, std::nullopt);
    benchmark::DoNotOptimize(effects.statistics());
    // The written blocks leave with a submission, as in a frame: unsubmitted, each frame's writes
    // would take fresh staging memory, its first touches timed with the frame.
    state.PauseTiming();
    wgpuQueueSubmit(queue, 0, nullptr);
    wgpuDevicePoll(gpu.device, true, nullptr);
    state.ResumeTiming();
  }
  wgpuQueueRelease(queue);
  wgpuDevicePoll(gpu.device, true, nullptr);
}
BENCHMARK(BM_SceneEffectsFrame)->Unit(benchmark::kMicrosecond);

void BM_SortAnchor(benchmark::State& state) {
  std::mt19937 random(11);
  std::vector<float> keys(lamp_count);
  for (float& k : keys) k = float(random());
  for (auto _ : state) {
    std::vector<float> copy = keys;
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_SortAnchor)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
