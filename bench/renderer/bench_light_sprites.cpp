// Light sprites: an upload of 10^5 sprites over 16 textures (sort, draw ranges, GPU write) and the
// sort alone; the upload against std::stable_sort of the same sprites by texture, the two in turn.

#include "../../renderer/tests/offscreen_target.h"

#include "tarvelo/renderer/overlays/light_sprites.h"

#include "bench_in_turn.h"

#include <benchmark/benchmark.h>

#include <webgpu/wgpu.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace tarvelo::renderer;

constexpr size_t sprite_count = 100000;
constexpr uint32_t texture_count = 16;

std::vector<LightSprite> frame_sprites() {
  std::mt19937 random(7);
  std::vector<LightSprite> sprites(sprite_count);
  for (size_t i = 0; i < sprites.size(); ++i) {
    sprites[i].texture = random() % texture_count;
    sprites[i].centre = {float(i), 0.0f, 0.0f};
  }
  return sprites;
}

// The anchor: std::stable_sort of a copy of the sprites by texture.
void std_stable_sort(const std::vector<LightSprite>& input) {
  std::vector<LightSprite> sprites = input;
  std::stable_sort(sprites.begin(), sprites.end(),
                   [](const LightSprite& a, const LightSprite& b) { return a.texture < b.texture; });
  benchmark::DoNotOptimize(sprites.data());
}

// The upload and the anchor in turn; the submission that takes the written bytes away, as in a
// frame, runs after each upload outside its time.
void BM_LightSpritesUpload(benchmark::State& state) {
  GpuDevice& gpu = testing::test_gpu();
  if (!gpu.device) {
    state.SkipWithError("no GPU device");
    return;
  }
  LightSprites sprites(gpu.device, WGPUTextureFormat_RGBA8Unorm);
  const std::vector<uint8_t> white(4 * 4 * 4, 255);
  while (sprites.texture_count() < texture_count) sprites.add_texture({4, 4, &white, nullptr});
  const std::vector<LightSprite> input = frame_sprites();
  WGPUQueue queue = wgpuDeviceGetQueue(gpu.device);
  tarvelo::bench::in_turn(
      state, "upload_ns",
      [&] {
        sprites.upload(input);
        benchmark::DoNotOptimize(sprites.draw_ranges().data());
      },
      "stable_sort_ns", [&] { std_stable_sort(input); },
      [&] {
        wgpuQueueSubmit(queue, 0, nullptr);
        wgpuDevicePoll(gpu.device, true, nullptr);
      });
  wgpuQueueRelease(queue);
  state.SetItemsProcessed(int64_t(state.iterations() * sprite_count));
}

void BM_SortSpritesByTexture(benchmark::State& state) {
  const std::vector<LightSprite> input = frame_sprites();
  std::vector<LightSprite> temporary;
  for (auto _ : state) {
    std::vector<LightSprite> sprites = input;
    sort_sprites_by_texture(sprites, temporary);
    benchmark::DoNotOptimize(sprites.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * sprite_count));
}

}  // namespace

BENCHMARK(BM_LightSpritesUpload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortSpritesByTexture)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
