// Decoding a 60 s stereo 44.1 kHz file of each format into a clip, against the same miniaudio
// decoder read bare into a new buffer of the clip's kind and length (the anchor), the two in turn:
// both then meet the same allocation of some 21 MB, which a buffer kept from call to call would
// spare the anchor alone. Aim: within 1.1 times the anchor. The files are made by sox, flac,
// oggenc and lame in a temporary folder.
#include "tarvelo/audio/audio_clip.h"

#include <benchmark/benchmark.h>

#include <miniaudio.h>

#include "bench_in_turn.h"

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path& folder() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("tarvelo-bench-clip-" + std::to_string(::getpid()));
    fs::create_directories(d);
    const std::string q = "'" + d.string() + "'";
    const std::string cmd = "cd " + q +
                            " && sox -n -r 44100 -c 2 -b 16 clip.wav synth 60 pinknoise sine 440 vol 0.4"
                            " && flac -s -o clip.flac clip.wav && oggenc -Q -o clip.ogg clip.wav"
                            " && lame --quiet clip.wav clip.mp3";
    if (std::system(cmd.c_str()) != 0) std::abort();
    return d;
  }();
  return dir;
}

std::string bytes_of(const char* name) {
  std::ifstream in(folder() / name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Our decoding of the whole clip and the bare decoder's, in turn. One untimed turn of each comes
// first: the process's first touch of the buffer's pages, and the caches and predictors another
// format's repetition left, would otherwise fall on whichever side leads, always the same one.
void BM_DecodeClip(benchmark::State& state, const char* name) {
  const std::string bytes = bytes_of(name);
  constexpr ma_uint64 kMostFrames = 44100 * 62;
  auto ours = [&] {
    auto clip = tarvelo::audio::decode_clip(bytes.data(), bytes.size());
    if (!clip) state.SkipWithError("does not decode");
    benchmark::DoNotOptimize(clip);
  };
  auto bare = [&] {
    ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
    ma_decoder decoder;
    if (ma_decoder_init_memory(bytes.data(), bytes.size(), &config, &decoder) != MA_SUCCESS) {
      state.SkipWithError("does not decode");
      return;
    }
    ma_uint64 length = 0;
    ma_decoder_get_length_in_pcm_frames(&decoder, &length);
    ma_uint64 read = 0;
    if (length == 0 || length > kMostFrames) length = kMostFrames;
    tarvelo::audio::SampleBuffer samples(length * decoder.outputChannels);
    ma_decoder_read_pcm_frames(&decoder, samples.data(), length, &read);
    ma_decoder_uninit(&decoder);
    benchmark::DoNotOptimize(samples.data());
    benchmark::DoNotOptimize(read);
  };
  ours();
  bare();
  if (state.error_occurred()) return;
  tarvelo::bench::in_turn(state, "clip_ns", ours, "bare_ns", bare);
}

}  // namespace

// Fixed, even counts of some half a second a repetition: each side leads as often as the other,
// and a second of a neighbour's load is spread over several turns rather than on one call.
BENCHMARK_CAPTURE(BM_DecodeClip, wav, "clip.wav")->Unit(benchmark::kMillisecond)->Iterations(64);
BENCHMARK_CAPTURE(BM_DecodeClip, flac, "clip.flac")->Unit(benchmark::kMillisecond)->Iterations(8);
BENCHMARK_CAPTURE(BM_DecodeClip, ogg, "clip.ogg")->Unit(benchmark::kMillisecond)->Iterations(4);
BENCHMARK_CAPTURE(BM_DecodeClip, mp3, "clip.mp3")->Unit(benchmark::kMillisecond)->Iterations(6);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(folder());
  return 0;
}
