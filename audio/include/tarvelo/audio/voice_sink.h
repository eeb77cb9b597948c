#pragma once
// What sound sources drive voices through: the engine plays them, a recording fake stands in
// for it in tests.

#include "tarvelo/audio/audio_clip.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace tarvelo::audio {

// 0 plays once, 1 loops the whole clip, 2 loops between the clip's loop points when it has them.
enum : uint8_t { kPlayOnce = 0, kLoopWhole = 1, kLoopRegion = 2 };
// 0 not positioned, 1 balance by position, 2 balance and distance loss beyond 15 m.
enum : uint8_t { kNotPositioned = 0, kBalance = 1, kBalanceAndDistance = 2 };

class VoiceSink {
 public:
  virtual ~VoiceSink() = default;
  // The voice's id, 0 when it is refused.
  virtual uint32_t start_voice(std::shared_ptr<const AudioClip> clip, uint8_t mode, uint8_t spatial) = 0;
  // Looping stops; the voice plays to its clip's end and is reaped.
  virtual void release_voice(uint32_t id) = 0;
  virtual void remove_voice(uint32_t id) = 0;
  virtual void update_voice(uint32_t id, float volume, float pitch, const std::array<float, 3>& position) = 0;
  virtual bool is_voice_playing(uint32_t id) = 0;
  virtual void seek_voice(uint32_t id, uint64_t frame) = 0;
  virtual std::optional<uint64_t> voice_cursor(uint32_t id) = 0;
};

}  // namespace tarvelo::audio
