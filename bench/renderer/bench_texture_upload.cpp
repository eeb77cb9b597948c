// Texture uploads on the GPU device (lavapipe in CI): RGBA8 with rows that need no staging copy
// beside rows that do, BC1 chains, and the wait for the queue to take them. Megabytes per second
// of image data.
#include <benchmark/benchmark.h>

#include <webgpu/wgpu.h>

#include <cstdint>
#include <vector>

#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/gpu_texture.h"

namespace {

using namespace tarvelo::renderer;

GpuDevice& device() {
  static GpuDevice gpu = create_gpu_device_auto();
  return gpu;
}

std::vector<std::vector<uint8_t>> rgba_chain(uint32_t w, uint32_t h) {
  std::vector<std::vector<uint8_t>> levels;
  for (uint32_t i = 1;; ++i) {
    const uint32_t lw = std::max(w >> i, 1u), lh = std::max(h >> i, 1u);
    levels.emplace_back(size_t{lw} * lh * 4, uint8_t(i));
    if (lw == 1 && lh == 1) return levels;
  }
}

// range(0): width; the height is the same. 512 needs no staging; 500 does.
void BM_UploadRgba8(benchmark::State& state) {
  GpuDevice& gpu = device();
  if (!gpu.device) {
    state.SkipWithError(gpu.error.c_str());
    return;
  }
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  const std::vector<uint8_t> pixels(size_t{size} * size * 4, 0x7f);
  const auto levels = rgba_chain(size, size);
  uint64_t bytes = 0;
  for (auto _ : state) {
    TextureUpload up = upload_texture_rgba8(gpu.device, {size, size, &pixels, &levels}, "bench", 18);
    bytes += up.texture.bytes;
    wgpuDevicePoll(gpu.device, true, nullptr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_UploadRgba8)->Arg(512)->Arg(500)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_UploadBc1(benchmark::State& state) {
  GpuDevice& gpu = device();
  if (!gpu.device) {
    state.SkipWithError(gpu.error.c_str());
    return;
  }
  const uint32_t size = static_cast<uint32_t>(state.range(0));
  std::vector<std::vector<uint8_t>> levels;
  for (uint32_t i = 0;; ++i) {
    const uint32_t s = std::max(size >> i, 1u);
    levels.emplace_back(size_t{(s + 3) / 4} * ((s + 3) / 4) * 8, uint8_t(i));
    if (s == 1) break;
  }
  uint64_t bytes = 0;
  for (auto _ : state) {
    TextureUpload up = upload_texture_bc1(gpu.device, size, size, levels, "bench");
    bytes += up.texture.bytes;
    wgpuDevicePoll(gpu.device, true, nullptr);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_UploadBc1)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
