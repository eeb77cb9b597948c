// Decoding a whole sound file with miniaudio into one float buffer.
#include "tarvelo/audio/audio_clip.h"

#include "tarvelo/core/vfs.h"
#include "vorbis_comments.h"
#include "wave_chunks.h"

#include <miniaudio.h>

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

namespace tarvelo::audio {

namespace {

constexpr ma_uint64 kChunkFrames = 4096;

void set_error(std::string* error, const char* text) {
  if (error) *error = text;
}

// A length the file states is believed only while it is in proportion to the bytes given: a
// header claiming gigabytes must not size the buffer. 64 samples a byte is several times what
// the lossy formats reach at their lowest rates; what claims more (long silence in FLAC, or a
// lie) is still decoded whole, chunk by chunk.
bool plausible_length(ma_uint64 frames, uint32_t channels, size_t size) {
  const ma_uint64 limit = std::max<ma_uint64>(ma_uint64(1) << 20, ma_uint64(size) * 64);
  return frames <= limit / channels;
}

// The decoder's own allocations, each freed at most once and only by the pointer it was given:
// when a decoder fails after opening (a file with more channels than the library handles), the
// library hands the address of its backend field to free. Whatever it leaves is freed here.
class DecoderAllocations {
 public:
  DecoderAllocations() = default;
  DecoderAllocations(const DecoderAllocations&) = delete;
  DecoderAllocations& operator=(const DecoderAllocations&) = delete;
  ~DecoderAllocations() {
    for (void* p : live_) std::free(p);
  }

  ma_allocation_callbacks callbacks() { return {this, &allocate, &reallocate, &release}; }

 private:
  static void* allocate(size_t size, void* self) {
    void* p = std::malloc(size);
    if (p) static_cast<DecoderAllocations*>(self)->live_.insert(p);
    return p;
  }
  static void* reallocate(void* p, size_t size, void* self) {
    auto& live = static_cast<DecoderAllocations*>(self)->live_;
    if (!p) return allocate(size, self);
    if (live.find(p) == live.end()) return nullptr;
    void* q = std::realloc(p, size);
    if (q) {
      live.erase(p);
      live.insert(q);
    }
    return q;
  }
  static void release(void* p, void* self) {
    if (p && static_cast<DecoderAllocations*>(self)->live_.erase(p)) std::free(p);
  }

  std::unordered_set<void*> live_;
};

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
  DecoderAllocations allocations;
  ma_decoder_config config = ma_decoder_config_init(ma_format_f32, 0, 0);
  config.allocationCallbacks = allocations.callbacks();
  ma_decoder decoder;
  const auto* data = static_cast<const unsigned char*>(bytes);
  if (size == 0 || !vorbis_comments_fit(data, size) || !wave_chunks_fit(data, size) ||
      ma_decoder_init_memory(bytes, size, &config, &decoder) != MA_SUCCESS) {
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
