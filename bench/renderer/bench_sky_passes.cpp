// The sky's GPU passes on the renderer tests' device (lavapipe's Vulkan), timed by the GPU pass
// timer as the viewer times them: the cloud pass of a 1600 × 900 view with its history, and a
// quarter of the 1024² cloud-shadow map, a new map begun each time by turning the sun; both under
// the clear sky's cover and under rain's, and the shadow also under a low sun, whose steps lie far
// apart. Manual time is the pass's GPU time alone; counter "cpu_ms" the whole frame's CPU time over
// all threads.
#include <benchmark/benchmark.h>

#include <webgpu/wgpu.h>

#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>

#include <cmath>
#include <ctime>
#include <memory>

#include "../../renderer/tests/offscreen_target.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/gpu_timer.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/sky/sky.h"

namespace {

using namespace tarvelo;
constexpr uint32_t width = 1600, height = 900;

struct Scene {
  renderer::GpuDevice& gpu = renderer::testing::test_gpu();
  std::unique_ptr<renderer::Sky> sky;
  std::unique_ptr<renderer::GpuTimer> timer;
  glm::mat4 projection{1.0f}, view{1.0f};
  int frame = 0;

  Scene() {
    if (!gpu.device) return;
    sky = std::make_unique<renderer::Sky>(gpu.device, WGPUTextureFormat_RGBA8Unorm);
    WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
    timer = std::make_unique<renderer::GpuTimer>(gpu.device, queue);
    wgpuQueueRelease(queue);
    renderer::GpuTimer::set_current(timer.get());
    // Reversed depth, as the main pass draws; a view a little above the horizon.
    const glm::mat4 reverse{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 1, 1};
    projection = reverse * glm::perspectiveRH_ZO(glm::radians(55.0f), float(width) / height, 1.0f, 10000.0f);
    view = glm::lookAtRH(glm::vec3(0, 5, 0), glm::vec3(0, 5.1f, 1), glm::vec3(0, 1, 0));
  }
  ~Scene() {
    if (gpu.device) wgpuDevicePoll(gpu.device, true, nullptr);
    renderer::GpuTimer::set_current(nullptr);
  }
  bool ready() const { return sky && sky->is_ready() && timer && timer->has_query_set(); }

  // One frame's cloud work; with a turned sun the shadow is due. The GPU milliseconds per kind.
  renderer::GpuTimerResults frame_passes(bool turn_sun, float cover, float sun_height) {
    ++frame;
    const float a = turn_sun && frame % 2 ? 0.02f : 0.0f;
    renderer::SkyInput in;
    in.sun = glm::vec3(std::sin(0.6f + a), sun_height, std::cos(0.6f + a));
    in.eye_height = 5.0f;
    in.eye_x = 1000.0;
    in.cover = cover;
    in.wind_x = 4.0f;
    in.wind_z = 1.5f;
    in.dt = 0.25f;
    timer->begin_frame();
    sky->update(in);
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    sky->record_clouds(encoder, projection, view, width, height);
    WGPUCommandBuffer commands[2] = {wgpuCommandEncoderFinish(encoder, nullptr), timer->resolve()};
    WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
    wgpuQueueSubmit(queue, commands[1] ? 2 : 1, commands);
    wgpuQueueRelease(queue);
    for (WGPUCommandBuffer c : commands)
      if (c) wgpuCommandBufferRelease(c);
    wgpuCommandEncoderRelease(encoder);
    timer->read_back();
    wgpuDevicePoll(gpu.device, true, nullptr);
    wgpuInstanceProcessEvents(gpu.instance);
    return timer->take_results();
  }
};

Scene& scene() {
  static Scene s;
  return s;
}

// The CPU time of every thread of the process: lavapipe's rasteriser threads do the GPU's work, so
// on a loaded machine it moves less than the pass time does.
double process_cpu_ms() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

void run(benchmark::State& state, uint8_t kind, bool shadows, float cover = 0.42f, float sun_height = 0.64f) {
  Scene& s = scene();
  if (!s.ready()) {
    state.SkipWithError("no sky or no timestamps on the tests' device");
    return;
  }
  renderer::set_cloud_shadow_settings({shadows, 0.85f, 3.0f});
  for (int i = 0; i < 3; ++i) s.frame_passes(shadows, cover, sun_height);  // history and caches settle
  double cpu = 0;
  for (auto _ : state) {
    const double before = process_cpu_ms();
    const renderer::GpuTimerResults r = s.frame_passes(shadows, cover, sun_height);
    cpu += process_cpu_ms() - before;
    state.SetIterationTime(r.milliseconds[kind] / 1000.0);
  }
  state.counters["cpu_ms"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
}

void BM_CloudPass(benchmark::State& state) { run(state, renderer::pass_kind::clouds, false); }
BENCHMARK(BM_CloudPass)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CloudShadowPass(benchmark::State& state) { run(state, renderer::pass_kind::cloud_shadows, true); }
BENCHMARK(BM_CloudShadowPass)->Unit(benchmark::kMillisecond)->UseManualTime();

// Rain's cover: thick clouds, where the march and the shadow can stop early.
void BM_CloudPassOvercast(benchmark::State& state) { run(state, renderer::pass_kind::clouds, false, 0.92f); }
BENCHMARK(BM_CloudPassOvercast)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_CloudShadowPassOvercast(benchmark::State& state) {
  run(state, renderer::pass_kind::cloud_shadows, true, 0.92f);
}
BENCHMARK(BM_CloudShadowPassOvercast)->Unit(benchmark::kMillisecond)->UseManualTime();

// The sun 17° up: the shadow's 40 steps lie more than a quarter of a weather texel apart.
void BM_CloudShadowPassLowSun(benchmark::State& state) {
  run(state, renderer::pass_kind::cloud_shadows, true, 0.42f, 0.3f);
}
BENCHMARK(BM_CloudShadowPassLowSun)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
