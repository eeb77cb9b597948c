#pragma once
// A voice's clip as a miniaudio data source at the engine's rate: it resamples by its pitch and
// loops by itself, in one tight pass per read. miniaudio's own resampler does a division and a
// call for every frame of every voice, which at a thousand heard voices is most of the mix.

#include "tarvelo/audio/audio_clip.h"

#include <miniaudio.h>

#include <atomic>
#include <cstdint>

namespace tarvelo::audio {

struct ClipReader {
  ma_data_source_base base;  // first: miniaudio takes the reader for its base
  const AudioClip* clip = nullptr;
  uint32_t output_rate = 0;
  std::atomic<double> position{0};  // in clip frames; moved on miniaudio's mixing thread
  std::atomic<float> pitch{1.0f};
  std::atomic<bool> looping{false};
  uint64_t loop_start = 0;  // the looped stretch; the whole clip unless a region is looped
  uint64_t loop_end = 0;
};

// The region is looped when `region` is set and the clip has one, else the whole clip.
bool init_clip_reader(ClipReader& reader, const AudioClip& clip, uint32_t output_rate, bool region);
void uninit_clip_reader(ClipReader& reader);

}  // namespace tarvelo::audio
