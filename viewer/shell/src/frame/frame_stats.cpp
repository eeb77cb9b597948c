/*
 * Gathers frame timings into averages and prints what the graphics adapter can do. StageClock
 * splits a frame into stages by charging the time since its last mark to the stage being closed.
 * FrameStats sums frame, stage and GPU times and publishes averages about twice a second, so that
 * shown figures hold still long enough to read.
 */
#include "tarvelo/viewer/shell/frame/frame_stats.h"
#include "tarvelo/viewer/shell/frame/steady_clock.h"

#include <webgpu/wgpu.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/gpu_info.h"

namespace tarvelo::viewer {

const char* stage_name(int index) {
  static constexpr const char* names[stage_count] = {"update", "panel",   "wait",    "begin",  "backgr",
                                                     "cull",   "prepare", "effects", "models", "foregr",
                                                     "end",    "post",    "encode",  "join",   "submit"};
  return index >= 0 && index < stage_count ? names[index] : "";
}

// Returns true only on the call that publishes new figures. Four frames of 0.125 s reach the half
// second and give fps 8 and avg_ms 125.
bool FrameStats::add(double dt, const std::array<double, stage_count>& stages, const GpuResults& gpu) {
  total += dt;
  worst = std::max(worst, dt);
  for (int i = 0; i < stage_count; ++i) stage_sum[size_t(i)] += stages[size_t(i)];
  for (int i = 0; i < gpu_pass_count; ++i) {
    gpu_sum[size_t(i)] += gpu.ms[size_t(i)];
    gpu_seen[size_t(i)] = gpu_seen[size_t(i)] || gpu.measured[size_t(i)];
  }
  gpu_frame_sum += gpu.frame_ms;
  gpu_samples += gpu.samples;
  frames += 1;
  if (total < 0.5) return false;

  fps = frames / total;
  avg_ms = total * 1000.0 / frames;
  worst_ms = worst * 1000.0;
  for (int i = 0; i < stage_count; ++i) stage_ms[size_t(i)] = stage_sum[size_t(i)] * 1000.0 / frames;
  // GPU times are divided by their own sample count, not by the frames, as the two can differ. A
  // period without samples keeps the figures published before.
  if (gpu_samples > 0) {
    for (int i = 0; i < gpu_pass_count; ++i) gpu_ms[size_t(i)] = gpu_sum[size_t(i)] / gpu_samples;
    gpu_seen_published = gpu_seen;
    gpu_frame_ms = gpu_frame_sum / gpu_samples;
  }
  // Every sum starts again from zero, including worst, so worst_ms covers a single period.
  total = worst = gpu_frame_sum = 0.0;
  stage_sum = {};
  gpu_sum = {};
  gpu_seen = {};
  gpu_samples = frames = 0;
  return true;
}

namespace {

const char* yes_no(bool on) { return on ? "yes" : "no"; }

}  // namespace

StageClock::StageClock() : last_ns_(steady_clock_ns()) {}

void StageClock::close(int index) {
  const std::int64_t now = steady_clock_ns();
  // An index out of range drops the interval, yet the mark below still moves, so that time is not
  // charged to the next stage.
  if (index >= 0 && index < stage_count) sums_[size_t(index)] += double(now - last_ns_) * 1e-9;
  last_ns_ = now;
}

void StageClock::clear() {
  sums_ = {};
  last_ns_ = steady_clock_ns();
}

void print_gpu_info(WGPUAdapter adapter) {
  const renderer::AdapterDescription info = renderer::describe_adapter(adapter);
  std::string backend = info.backend;
  // rfind with position 0 tests for a prefix, so any name starting with "OpenGL" is shortened to
  // "OpenGL" and unknown backends print as "other".
  if (backend != "Vulkan" && backend != "D3D12" && backend != "Metal" && backend.rfind("OpenGL", 0) != 0)
    backend = "other";
  else if (backend.rfind("OpenGL", 0) == 0)
    backend = "OpenGL";
  // A null adapter answers no to every feature.
  const auto has = [&](WGPUFeatureName feature) {
    return adapter && wgpuAdapterHasFeature(adapter, feature);
  };
  std::printf("GPU: %s (%s, %s)\n", info.name.c_str(), backend.c_str(), info.driver.c_str());
  std::printf(
      "  compute shaders: %s, indirect first instance: %s, multi-draw indirect count: %s, texture binding "
      "arrays: %s, non-uniform indexing: %s, timestamps: %s\n",
      backend == "OpenGL" ? "GLES 3.1+ only" : "yes", yes_no(has(WGPUFeatureName_IndirectFirstInstance)),
      yes_no(has(WGPUFeatureName(WGPUNativeFeature_MultiDrawIndirectCount))),
      yes_no(has(WGPUFeatureName(WGPUNativeFeature_TextureBindingArray))),
      yes_no(has(WGPUFeatureName(WGPUNativeFeature_SampledTextureAndStorageBufferArrayNonUniformIndexing))),
      yes_no(has(WGPUFeatureName_TimestampQuery)));
  std::fflush(stdout);
}

}  // namespace tarvelo::viewer
