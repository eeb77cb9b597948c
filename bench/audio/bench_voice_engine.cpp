// The voice engine under the viewer's caps: 8192 voices, 1024 of them heard, on an engine
// without a device.
//  - Mixing one 10 ms period (480 frames at 48 kHz) of that load. Anchor: the 10 ms themselves;
//    aim: at most half of them.
//  - 8192 update_voice calls, one per voice. Anchor: looking the same ids up in an
//    unordered_map; aim: at most 1 ms.
#include "tarvelo/audio/audio_engine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <unordered_map>
#include <vector>

namespace {

using tarvelo::audio::AudioClip;
using tarvelo::audio::AudioEngine;

std::shared_ptr<const AudioClip> tone(uint32_t rate) {
  auto clip = std::make_shared<AudioClip>();
  clip->channels = 1;
  clip->sample_rate = rate;
  clip->frames = rate;
  clip->samples.resize(rate);
  for (uint32_t n = 0; n < rate; ++n) clip->samples[n] = 0.3f * float(std::sin(2 * M_PI * 440.0 * n / rate));
  return clip;
}

// 7168 silenced loops first (each start needs a heard slot), then 1024 heard ones, spread around
// the listener.
struct Loaded {
  AudioEngine engine{[] {
    tarvelo::audio::EngineOptions options;
    options.use_device = false;
    return options;
  }()};
  std::vector<uint32_t> ids;

  Loaded() {
    const auto clip = tone(22050);
    for (int i = 0; i < 8192; ++i) {
      const uint32_t id =
          engine.start_voice(clip, tarvelo::audio::kLoopWhole, tarvelo::audio::kBalanceAndDistance);
      ids.push_back(id);
      engine.update_voice(id, i >= 7168 ? 0.5f : 0.0f, 1.0f, {float(i % 64), 0, float(i / 64)});
    }
    if (engine.voice_count() != 8192 || engine.playing_count() != 1024) std::abort();
  }
};

void BM_MixTenMilliseconds(benchmark::State& state) {
  Loaded loaded;
  for (auto _ : state) benchmark::DoNotOptimize(loaded.engine.render(480));
}
BENCHMARK(BM_MixTenMilliseconds)->Unit(benchmark::kMillisecond);

void BM_UpdateEveryVoice(benchmark::State& state) {
  Loaded loaded;
  float volume = 0.5f;
  for (auto _ : state) {
    for (size_t i = 0; i < loaded.ids.size(); ++i)
      loaded.engine.update_voice(loaded.ids[i], i >= 7168 ? volume : 0.0f, 1.0f, {float(i % 64), 0, 3});
    volume = volume == 0.5f ? 0.6f : 0.5f;
  }
}
BENCHMARK(BM_UpdateEveryVoice)->Unit(benchmark::kMicrosecond);

void BM_AnchorMapLookups(benchmark::State& state) {
  std::unordered_map<uint32_t, float> voices;
  std::vector<uint32_t> ids;
  for (uint32_t i = 1; i <= 8192; ++i) voices[i] = 0, ids.push_back(i);
  for (auto _ : state)
    for (uint32_t id : ids) benchmark::DoNotOptimize(voices.find(id)->second += 0.5f);
}
BENCHMARK(BM_AnchorMapLookups)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
