#pragma once
// A sound file decoded whole into 32-bit float samples, with the loop region its RIFF markers
// give. Clips are immutable once decoded and shared by everything that plays them.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::audio {

// Leaves new floats uninitialised: the decoder writes every sample it sizes the buffer for, so
// zeroing tens of megabytes first would only cost time.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = UninitialisedAllocator<U>;
  };
  UninitialisedAllocator() = default;
  template <typename U>
  UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

using SampleBuffer = std::vector<float, UninitialisedAllocator<float>>;

struct AudioClip {
  SampleBuffer samples;  // interleaved, channels per frame
  uint32_t channels = 0;
  uint32_t sample_rate = 0;
  uint64_t frames = 0;
  uint64_t loop_start = 0;  // both 0 when there is no loop region
  uint64_t loop_end = 0;    // exclusive, at most frames
};

// From a file name as a sound script writes it to the clip to play, or null.
using ClipLoader = std::function<std::shared_ptr<const AudioClip>(const std::string&)>;

// WAV, FLAC, MP3 and Ogg Vorbis at the file's own channels and rate. Null with a text in
// `error` when the bytes do not decode or hold no samples.
std::shared_ptr<AudioClip> decode_clip(const void* bytes, size_t size, std::string* error = nullptr);

// Sets the clip's loop region from a RIFF WAVE file's "smpl" loop or, failing that, its two
// smallest "cue " points; markers are never trusted beyond the clip's frames.
void read_wave_markers(const void* bytes, size_t size, AudioClip& clip);

// Reads through the content file system, then decodes; the error is the file system's or the
// decoder's.
std::shared_ptr<const AudioClip> load_clip(const core::Vfs& vfs, const core::VirtualPath& path,
                                           std::string* error = nullptr);

}  // namespace tarvelo::audio
