// Sound files: the decoders behind the clip loader, then the WAVE marker walk over the same bytes
// for a clip of any length.

#include <tarvelo/audio/audio_clip.h>

#include <cstddef>
#include <cstdint>

namespace audio = tarvelo::audio;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  (void)audio::decode_clip(data, size, &error);
  audio::AudioClip clip;
  clip.frames = size >= 8 ? (std::uint64_t(data[size - 1]) << 24 | data[size - 2] << 16) : 1000;
  audio::read_wave_markers(data, size, clip);
  if (clip.loop_end > clip.frames || (clip.loop_end != 0 && clip.loop_start >= clip.loop_end))
    __builtin_trap();
  return 0;
}
