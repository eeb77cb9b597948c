// Draw submission of the model renderer on the GPU device (lavapipe in CI): from begin_frame over
// the submissions and preparation to the recorded draw of a 64 x 64 main pass, for 10^3 to 10^5
// instances of the demo's shed, in instances per millisecond. The worker pool runs against one
// thread in turn in the same run, in the RTS path and in the experimental one with shadow casters. The
// GPU is drained outside the timing.
#include <benchmark/benchmark.h>

#include <webgpu/wgpu.h>

#include <tarvelo/core/vfs.h>

#include "../../renderer/tests/offscreen_target.h"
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

// One renderer's frames: the submission timed, the GPU drained after each.
class Frames {
 public:
  Frames(GpuDevice& gpu, int32_t path, TaskPool* workers)
      : gpu_(gpu), renderer_(gpu.device, WGPUTextureFormat_RGBA8Unorm) {
    renderer_.set_shading_path(path);
    renderer_.set_shadow_casting(true);
    renderer_.set_task_pool(workers);
    const StreamedModelAsset asset =
        load_streamed_model_asset(*demo().vfs, *core::VirtualPath::parse("ROUTES/Demo/SHAPES/DemoShed.s"), {},
                                  nullptr, TextureVariant{});
    shed_ = create_render_model(renderer_, asset);
    lighting_.sun_diffuse = {0.8f, 0.8f, 0.8f, 1.0f};
    lighting_.sun_ambient = {0.3f, 0.3f, 0.3f, 1.0f};
    colour_ = target(gpu.device, WGPUTextureFormat_RGBA8Unorm);
    depth_ = target(gpu.device, WGPUTextureFormat_Depth32Float);
    colour_view_ = wgpuTextureCreateView(colour_, nullptr);
    depth_view_ = wgpuTextureCreateView(depth_, nullptr);
    queue_ = wgpuDeviceGetQueue(gpu.device);
  }
  ~Frames() {
    wgpuQueueRelease(queue_);
    wgpuTextureViewRelease(depth_view_);
    wgpuTextureViewRelease(colour_view_);
    wgpuTextureRelease(depth_);
    wgpuTextureRelease(colour_);
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

  bool ready() const { return !shed_.empty(); }

  // The seconds of one frame's submission.
  double frame(const std::vector<glm::mat4>& placements) {
    const glm::mat4 view_projection =
        glm::perspectiveRH_ZO(0.8f, 1.0f, 5000.0f, 1.0f) *  // near and far swapped: reversed depth
        glm::lookAt(glm::vec3(0, 40, -20), glm::vec3(0, 0, 200), glm::vec3(0, 1, 0));
    const auto start = std::chrono::steady_clock::now();
    renderer_.begin_frame({view_projection, glm::vec3(0, 40, -20), &lighting_});
    for (const glm::mat4& placement : placements) renderer_.submit(shed_, placement);
    renderer_.prepare();
    WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu_.device, nullptr);
    WGPURenderPassEncoder pass =
        testing::begin_cleared_pass(encoder, colour_view_, nullptr, {0, 0, 0, 1}, depth_view_, 0.0f);
    renderer_.draw(pass, {}, {});
    wgpuRenderPassEncoderEnd(pass);
    WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    wgpuQueueSubmit(queue_, 1, &commands);
    renderer_.track_submission(queue_);
    wgpuDevicePoll(gpu_.device, true, nullptr);
    renderer_.poll_device();
    wgpuCommandBufferRelease(commands);
    wgpuRenderPassEncoderRelease(pass);
    wgpuCommandEncoderRelease(encoder);
    return seconds;
  }

 private:
  GpuDevice& gpu_;
  ModelRenderer renderer_;
  RenderModel shed_;
  FrameLighting lighting_;
  WGPUTexture colour_ = nullptr, depth_ = nullptr;
  WGPUTextureView colour_view_ = nullptr, depth_view_ = nullptr;
  WGPUQueue queue_ = nullptr;
};

// range(0): instances; range(1): shading path. The renderer on one thread and the one with the
// worker pool draw in turn, neither always first, so that both meet the machine's same swings.
// Counters: each one's mean submission in nanoseconds, and instances a millisecond.
void BM_DrawSubmission(benchmark::State& state) {
  GpuDevice& gpu = device();
  if (!gpu.device || !demo().ok) {
    state.SkipWithError(gpu.device ? "the demo root could not be written" : gpu.error.c_str());
    return;
  }
  const int64_t count = state.range(0);
  const auto path = int32_t(state.range(1));
  Frames one_thread(gpu, path, nullptr), pooled(gpu, path, &pool());
  if (!one_thread.ready() || !pooled.ready()) {
    state.SkipWithError("the demo shed could not be made");
    return;
  }

  // A field of sheds ahead of the camera, 30 m apart.
  std::vector<glm::mat4> placements;
  const int64_t across = 100;
  for (int64_t i = 0; i < count; ++i)
    placements.push_back(glm::translate(glm::mat4(1.0f), glm::vec3(float(i % across - across / 2) * 30.0f,
                                                                   0.0f, float(i / across) * 30.0f + 40.0f)));
  // An untimed first frame makes what a renderer keeps from frame to frame (the scene effects it
  // falls back on, the buffers at their size), so the timed frames run as a running renderer's.
  one_thread.frame(placements);
  pooled.frame(placements);
  double spent[2] = {0, 0};
  int lead = 0;
  for (auto _ : state) {
    double both = 0;
    for (int k = 0; k < 2; ++k) {
      const int which = k ^ lead;
      const double seconds = (which == 0 ? one_thread : pooled).frame(placements);
      spent[which] += seconds;
      both += seconds;
    }
    state.SetIterationTime(both);
    lead ^= 1;
  }
  const auto n = double(state.iterations());
  state.counters["one_thread_ns"] = spent[0] / n * 1e9;
  state.counters["pool_ns"] = spent[1] / n * 1e9;
  state.counters["one_thread_per_ms"] = double(count) * n / (spent[0] * 1000.0);
  state.counters["pool_per_ms"] = double(count) * n / (spent[1] * 1000.0);
  state.counters["workers"] = double(pool().thread_count());
}
// A set count of frames for each size: the GPU's drain after each frame, untimed, takes far longer
// than the frame, so a run that waited for enough timed seconds would take many minutes.
const bool kRegistered = [] {
  for (const auto& [instances, frames] : {std::pair<int64_t, int64_t>{1000, 30}, {10000, 10}, {100000, 3}})
    benchmark::RegisterBenchmark("BM_DrawSubmission", BM_DrawSubmission)
        ->ArgsProduct({{instances}, {0, 1}})
        ->ArgNames({"instances", "path"})
        ->Iterations(frames)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
