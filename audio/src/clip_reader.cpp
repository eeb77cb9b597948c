/*
 * Feeds a clip's samples to miniaudio through a table of callbacks, interpolating linearly between
 * neighbouring frames. The mixer pulls blocks through the read callback, which advances the
 * position by a step made of the clip's rate, the pitch and the output rate. Pitch, looping and
 * position are relaxed atomics shared between the mixing thread and the engine's callers, while
 * the clip and loop bounds are fixed at initialisation.
 */
#include "clip_reader.h"

#include <cmath>

namespace tarvelo::audio {

namespace {

ClipReader& reader_of(ma_data_source* source) { return *static_cast<ClipReader*>(source); }

ma_result read(ma_data_source* source, void* frames_out, ma_uint64 count, ma_uint64* frames_read) {
  ClipReader& r = reader_of(source);
  const AudioClip& clip = *r.clip;
  const uint32_t channels = clip.channels;
  const uint64_t frames = clip.frames;
  const float* in = clip.samples.data();
  float* out = static_cast<float*>(frames_out);
  // Clip frames per output frame: a 44100 Hz clip at pitch 1 into 48000 Hz gives 0.91875, at pitch
  // 2 1.8375. It is read once per call, so a new pitch takes effect with the next block.
  const double step =
      double(clip.sample_rate) * double(r.pitch.load(std::memory_order_relaxed)) / double(r.output_rate);
  // The bounds check also keeps the wrap below from taking a modulo by zero.
  const bool loop = r.looping.load(std::memory_order_relaxed) && r.loop_end > r.loop_start;
  const uint64_t start = r.loop_start, end = loop ? r.loop_end : frames;
  // 32.32 fixed point: the frame and the fraction without a conversion from double per frame.
  constexpr double one = 4294967296.0;
  const uint64_t step_fixed = uint64_t(step * one);
  const uint64_t end_fixed = end << 32, length_fixed = (end - start) << 32;
  uint64_t p = uint64_t(r.position.load(std::memory_order_relaxed) * one);
  uint64_t n = 0;
  for (; n < count; ++n) {
    if (p >= end_fixed) {
      if (!loop) break;
      // The modulo keeps the overshoot and copes with steps longer than the loop: for 100 to 200,
      // position 305.5 becomes 105.5.
      p = (start << 32) + (p - (start << 32)) % length_fixed;
    }
    const uint64_t i = p >> 32;
    // The low 32 bits are the fraction: at 10.25, i is 10 and f is 0.25.
    const float f = float(uint32_t(p)) * float(1.0 / one);
    // The frame after the last of a loop is its first; after the clip's last, the last again.
    const uint64_t j = i + 1 < end ? i + 1 : (loop ? start : i);
    if (channels == 1) {
      out[n] = in[i] + (in[j] - in[i]) * f;
    } else {
      const float* a = in + i * channels;
      const float* b = in + j * channels;
      for (uint32_t c = 0; c < channels; ++c) out[n * channels + c] = a[c] + (b[c] - a[c]) * f;
    }
    p += step_fixed;
  }
  r.position.store(double(p) / one, std::memory_order_relaxed);
  if (frames_read) *frames_read = n;
  // A short read still delivers its n frames along with the end. A clip that ends exactly with the
  // block reports success now and the end on the next read, with no frames.
  return n < count ? MA_AT_END : MA_SUCCESS;
}

ma_result seek(ma_data_source* source, ma_uint64 frame) {
  ClipReader& r = reader_of(source);
  // Clamped to the clip's length, where a one-shot ends at once and a loop wraps on its next read.
  r.position.store(double(frame < r.clip->frames ? frame : r.clip->frames), std::memory_order_relaxed);
  return MA_SUCCESS;
}

ma_result data_format(ma_data_source* source, ma_format* format, ma_uint32* channels, ma_uint32* rate,
                      ma_channel* channel_map, size_t channel_map_cap) {
  const ClipReader& r = reader_of(source);
  if (format) *format = ma_format_f32;
  if (channels) *channels = r.clip->channels;
  // Reports the output rate, not the clip's, because read has already resampled; otherwise
  // miniaudio would convert a second time.
  if (rate) *rate = r.output_rate;
  if (channel_map)
    ma_channel_map_init_standard(ma_standard_channel_map_default, channel_map, channel_map_cap,
                                 r.clip->channels);
  return MA_SUCCESS;
}

ma_result cursor(ma_data_source* source, ma_uint64* at) {
  *at = ma_uint64(reader_of(source).position.load(std::memory_order_relaxed));
  return MA_SUCCESS;
}

ma_result length(ma_data_source* source, ma_uint64* frames) {
  *frames = reader_of(source).clip->frames;
  return MA_SUCCESS;
}

ma_result set_looping(ma_data_source* source, ma_bool32 looping) {
  reader_of(source).looping.store(looping != MA_FALSE, std::memory_order_relaxed);
  return MA_SUCCESS;
}

// Range and loop points are the reader's own: miniaudio's would cut its reads at clip frames.
ma_data_source_vtable clip_reader_vtable = {
    read, seek, data_format, cursor, length, set_looping, MA_DATA_SOURCE_SELF_MANAGED_RANGE_AND_LOOP_POINT};

}  // namespace

// Keeps the clip's address, so the clip must outlive the reader. Position, pitch and looping are
// not reset, so a fresh reader is expected.
bool init_clip_reader(ClipReader& reader, const AudioClip& clip, uint32_t output_rate, bool region) {
  ma_data_source_config config = ma_data_source_config_init();
  config.vtable = &clip_reader_vtable;
  if (ma_data_source_init(&config, &reader.base) != MA_SUCCESS) return false;
  reader.clip = &clip;
  reader.output_rate = output_rate;
  // An empty or overlong region falls back to the whole clip: 500 to 9000 in 8000 frames loops 0
  // to 8000.
  const bool has_region = region && clip.loop_start < clip.loop_end && clip.loop_end <= clip.frames;
  reader.loop_start = has_region ? clip.loop_start : 0;
  reader.loop_end = has_region ? clip.loop_end : clip.frames;
  return true;
}

void uninit_clip_reader(ClipReader& reader) { ma_data_source_uninit(&reader.base); }

}  // namespace tarvelo::audio
