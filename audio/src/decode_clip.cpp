// Decoding a whole sound file with miniaudio into one float buffer.
#include "tarvelo/audio/audio_clip.h"

#include "tarvelo/core/vfs.h"

#include <miniaudio.h>

#include <algorithm>

namespace tarvelo::audio {

namespace {

constexpr ma_uint64 kChunkFrames = 4096;

void set_error(std::string* error, const char* text) {
  if (error) *error = text;
}

// A length the file states is believed only while it is in proportion to the bytes given: a
// header claiming gigabytes must not size the buffer. Even silence compressed hard stays far
// below this; a longer file is still decoded whole, chunk by chunk.
bool plausible_length(ma_uint64 frames, uint32_t channels, size_t size) {
  const ma_uint64 limit = std::max<ma_uint64>(ma_uint64(1) << 20, ma_uint64(size) * 256);
  return frames <= limit / channels;
}

void read_in_chunks(ma_decoder& decoder, AudioClip& clip) {
  std::vector<float> scratch(kChunkFrames * clip.channels, 0.0f);
  for (;;) {
    ma_uint64 read = 0;
    if (ma_decoder_read_pcm_frames(&decoder, scratch.data(), kChunkFrames, &read) != MA_SUCCESS || read == 0)
      break;
    clip.samples.insert(clip.samples.end(), scratch.begin(), scratch.begin() + read * clip.channels);
    clip.frames += read;
  }
}

}  // namespace

std::shared_ptr<AudioClip> decode_clip(const void* bytes, size_t size, std::string* error) {
  ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
  ma_decoder decoder;
  if (size == 0 || ma_decoder_init_memory(bytes, size, &config, &decoder) != MA_SUCCESS) {
    set_error(error, "unsupported or damaged sound file");
    return nullptr;
  }
  auto clip = std::make_shared<AudioClip>();
  clip->channels = decoder.outputChannels;
  clip->sample_rate = decoder.outputSampleRate;
  ma_uint64 length = 0;
  if (clip->channels > 0) {
    if (ma_decoder_get_length_in_pcm_frames(&decoder, &length) != MA_SUCCESS ||
        !plausible_length(length, clip->channels, size))
      length = 0;
    if (length == 0) {
      read_in_chunks(decoder, *clip);
    } else {
      clip->samples.resize(length * clip->channels);
      ma_uint64 read = 0;
      ma_decoder_read_pcm_frames(&decoder, clip->samples.data(), length, &read);
      clip->frames = read;
    }
  }
  ma_decoder_uninit(&decoder);
  clip->samples.resize(clip->frames * clip->channels);
  if (clip->frames == 0 || clip->channels == 0) {
    set_error(error, "sound file has no samples");
    return nullptr;
  }
  read_wave_markers(bytes, size, *clip);
  return clip;
}

std::shared_ptr<const AudioClip> load_clip(const core::Vfs& vfs, const core::VirtualPath& path,
                                           std::string* error) {
  std::string message;
  const std::optional<std::string> bytes = vfs.read(path, &message);
  if (!bytes) {
    if (error) *error = message;
    return nullptr;
  }
  return decode_clip(bytes->data(), bytes->size(), error);
}

}  // namespace tarvelo::audio
