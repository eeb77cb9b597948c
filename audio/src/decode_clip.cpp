// Decoding a whole sound file with miniaudio into one float buffer.
#include "tarvelo/audio/audio_clip.h"

#include "tarvelo/core/vfs.h"
#include "vorbis_comments.h"
#include "wave_chunks.h"

#include <miniaudio.h>

#include <algorithm>
#include <cstdlib>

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
// Decoders hold a handful of blocks, kept in place: the tracking then adds no block of its own
// among the decoder's, and the heap lies as it would under the decoder alone.
class DecoderAllocations {
 public:
  DecoderAllocations() = default;
  DecoderAllocations(const DecoderAllocations&) = delete;
  DecoderAllocations& operator=(const DecoderAllocations&) = delete;
  ~DecoderAllocations() {
    for (size_t i = 0; i < in_place_; ++i) std::free(live_[i]);
    for (void* p : more_) std::free(p);
  }

  ma_allocation_callbacks callbacks() { return {this, &allocate, &reallocate, &release}; }

 private:
  static constexpr size_t kInPlace = 16;

  void** find(void* p) {
    void** at = std::find(live_, live_ + in_place_, p);
    if (at != live_ + in_place_) return at;
    const auto more = std::find(more_.begin(), more_.end(), p);
    return more == more_.end() ? nullptr : &*more;
  }
  void add(void* p) {
    if (in_place_ < kInPlace)
      live_[in_place_++] = p;
    else
      more_.push_back(p);
  }
  void remove(void** at) {
    if (at >= live_ && at < live_ + in_place_) {
      *at = live_[--in_place_];
    } else {
      *at = more_.back();
      more_.pop_back();
    }
  }

  static void* allocate(size_t size, void* self) {
    void* p = std::malloc(size);
    if (p) static_cast<DecoderAllocations*>(self)->add(p);
    return p;
  }
  static void* reallocate(void* p, size_t size, void* self) {
    if (!p) return allocate(size, self);
    void** at = static_cast<DecoderAllocations*>(self)->find(p);
    if (!at) return nullptr;
    void* q = std::realloc(p, size);
    if (q) *at = q;
    return q;
  }
  static void release(void* p, void* self) {
    auto& allocations = *static_cast<DecoderAllocations*>(self);
    void** at = p ? allocations.find(p) : nullptr;
    if (!at) return;
    allocations.remove(at);
    std::free(p);
  }

  void* live_[kInPlace];
  size_t in_place_ = 0;
  std::vector<void*> more_;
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
  // Shared only once decoded: no block of ours lies between the decoder's and the samples.
  AudioClip clip;
  clip.channels = decoder.outputChannels;
  clip.sample_rate = decoder.outputSampleRate;
  ma_uint64 length = 0;
  if (clip.channels > 0) {
    if (ma_decoder_get_length_in_pcm_frames(&decoder, &length) != MA_SUCCESS ||
        !plausible_length(length, clip.channels, size))
      length = 0;
    if (length == 0) {
      read_in_chunks(decoder, clip);
    } else {
      clip.samples.resize(length * clip.channels);
      ma_uint64 read = 0;
      ma_decoder_read_pcm_frames(&decoder, clip.samples.data(), length, &read);
      clip.frames = read;
    }
  }
  ma_decoder_uninit(&decoder);
  clip.samples.resize(clip.frames * clip.channels);
  if (clip.frames == 0 || clip.channels == 0) {
    set_error(error, "sound file has no samples");
    return nullptr;
  }
  read_wave_markers(bytes, size, clip);
  return std::make_shared<AudioClip>(std::move(clip));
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
