// Draw submission of the model renderer on the GPU device (lavapipe in CI): from begin_frame over
// the submissions and preparation to the recorded draw of a 64 x 64 main pass, for 10^3 to 10^5
// instances of the demo's shed, in instances per millisecond. The worker pool runs against one
// thread in the same run, in the RTS path and in the experimental one with shadow casters. The
// GPU is drained outside the timing.
#include <benchmark/benchmark.h>

#include <webgpu/wgpu.h>

#include <tarvelo/core/vfs.h>

#include "../renderer/tests/offscreen_target.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/renderer/terrain/streamed_model_asset.h"
#include "tarvelo/test_support/paths.h"

#include <glm/gtc/matrix_transform.hpp>

#include <unistd.h>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace {

using namespace tarvelo;
using namespace tarvelo::renderer;

GpuDevice& device() {
  static GpuDevice gpu = create_gpu_device_auto();
  return gpu;
}

// The demo root, written once into a folder of its own and removed at exit.
struct DemoRoot {
  std::filesystem::path folder;
  std::shared_ptr<core::Vfs> vfs;
  bool ok = false;

  DemoRoot() {
    folder = std::filesystem::temp_directory_path() / ("tarvelo-bench-models-" + std::to_string(getpid()));
    const std::string command = "python3 '" + test_support::source_dir() + "/demo/make_demo_root.py' '" +
                                (folder / "demo").string() + "' > /dev/null";
    ok = std::system(command.c_str()) == 0;
    vfs = std::make_shared<core::Vfs>();
    vfs->mount_folder(folder / "demo", core::MountOptions{});
    vfs->rebuild_index();
  }
  ~DemoRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

DemoRoot& demo() {
  static DemoRoot root;
  return root;
}

TaskPool& pool() {
  static TaskPool workers(task_pool_threads_for(std::thread::hardware_concurrency()));
  return workers;
}

WGPUTexture target(WGPUDevice device, WGPUTextureFormat format) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.usage = WGPUTextureUsage_RenderAttachment;
  desc.size = {64, 64, 1};
  desc.format = format;
  return wgpuDeviceCreateTexture(device, &desc);
}

// range(0): instances; range(1): shading path; range(2): 1 with the worker pool.
void BM_DrawSubmission(benchmark::State& state) {
  GpuDevice& gpu = device();
  if (!gpu.device || !demo().ok) {
    state.SkipWithError(gpu.device ? "the demo root could not be written" : gpu.error.c_str());
    return;
  }
  const int64_t count = state.range(0);
  ModelRenderer renderer(gpu.device, WGPUTextureFormat_RGBA8Unorm);
  renderer.set_shading_path(int32_t(state.range(1)));
  renderer.set_shadow_casting(true);
  renderer.set_task_pool(state.range(2) ? &pool() : nullptr);
  const StreamedModelAsset asset = load_streamed_model_asset(
      *demo().vfs, *core::VirtualPath::parse("ROUTES/Demo/SHAPES/DemoShed.s"), {}, nullptr, TextureVariant{});
  const RenderModel shed = create_render_model(renderer, asset);
  if (shed.empty()) {
    state.SkipWithError("the demo shed could not be made");
    return;
  }

  // A field of sheds ahead of the camera, 30 m apart.
  std::vector<glm::mat4> placements;
  const int64_t across = 100;
  for (int64_t i = 0; i < count; ++i)
    placements.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(float(i % across - across / 2) * 30.0f,
                                                                   0.0f, float(i / across) * 30.0f + 40.0f)));
  FrameLighting lighting;
  lighting.sun_diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
  lighting.sun_ambient = {0.3f, 0.3f, 0.3f, 1.0f};
  const glm::mat4 view_projection =
      glm::perspectiveRH_ZO(0.8f, 1.0f, 5000.0f, 1.0f) *  // near and far swapped: reversed depth
      glm::lookAt(glm::vec3(0, 40, -20), glm::vec3(0, 0, 200), glm::vec3(0, 1, 0));

  WGPUTexture colour = target(gpu.device, WGPUTextureFormat_RGBA8Unorm);
  WGPUTexture depth = target(gpu.device, WGPUTextureFormat_Depth32Float);
  WGPUTextureView colour_view = wgpuTextureCreateView(colour, nullptr);
  WGPUTextureView depth_view = wgpuTextureCreateView(depth, nullptr);
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);

  // One frame: the submission timed, the GPU drained after it.
  const auto frame = [&] {
    const auto start = std::chrono::steady_clock::now();
    renderer.begin_frame({view_projection, glm::vec3(0, 40, -20), &lighting});
    for (const glm::mat4& placement : placements) renderer.submit(shed, placement);
    renderer.prepare();
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu.device, nullptr);
    WGPURenderPassEncoder pass =
        testing::begin_cleared_pass(encoder, colour_view, nullptr, {0, 0, 0, 1}, depth_view, 0.0f);
    renderer.draw(pass, {}, {});
    wgpuRenderPassEncoderEnd(pass);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    wgpuQueueSubmit(queue, 1, &commands);
    renderer.track_submission(queue);
    wgpuDevicePoll(gpu.device, true, nullptr);
    renderer.poll_device();
    wgpuCommandBufferRelease(commands);
    wgpuRenderPassEncoderRelease(pass);
    wgpuCommandEncoderRelease(encoder);
    return seconds;
  };
  // The first frame makes what the renderer keeps for later ones (the scene effects it falls back
  // on, the buffers at their size); a frame is timed as the frames after it run.
  frame();
  double timed_seconds = 0.0;
  for (auto _ : state) {
    const double seconds = frame();
    state.SetIterationTime(seconds);
    timed_seconds += seconds;
  }
  state.counters["instances_per_ms"] = double(count) * double(state.iterations()) / (timed_seconds * 1000.0);
  state.counters["workers"] = double(state.range(2) ? pool().thread_count() : 0);

  wgpuQueueRelease(queue);
  wgpuTextureViewRelease(depth_view);
  wgpuTextureViewRelease(colour_view);
  wgpuTextureRelease(depth);
  wgpuTextureRelease(colour);
}
// A set count of frames for each size: the GPU's drain after each frame, untimed, takes far longer
// than the frame, so a run that waited for enough timed seconds would take many minutes.
const bool kRegistered = [] {
  for (const auto& [instances, frames] : {std::pair<int64_t, int64_t>{1000, 30}, {10000, 10}, {100000, 3}})
    benchmark::RegisterBenchmark("BM_DrawSubmission", BM_DrawSubmission)
        ->ArgsProduct({{instances}, {0, 1}, {0, 1}})
        ->ArgNames({"instances", "path", "pool"})
        ->Iterations(frames)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
