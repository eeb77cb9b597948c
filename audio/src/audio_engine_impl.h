#pragma once
// The engine's private state, shared by its voice and rendering halves.

#include "clip_reader.h"
#include "mono_downmix.h"
#include "tarvelo/audio/audio_engine.h"

#include <miniaudio.h>

#include <unordered_map>

namespace tarvelo::audio {

struct Voice {
  std::shared_ptr<const AudioClip> clip;  // the reader reads these samples in place
  ClipReader reader;
  ma_sound sound;
  bool looping = false;
  bool silenced = false;
  uint8_t spatial = 0;
};

struct AudioEngine::Impl {
  std::array<float, 3> listener_position{0, 0, 0};  // world frame
  std::array<float, 3> listener_right{-1, 0, 0};
  ma_context context;
  bool have_context = false;
  ma_engine engine;
  bool open = false;
  bool use_device = true;
  std::string status_text;
  uint32_t max_playing = 1024;
  uint32_t max_voices = 8192;
  uint64_t playing = 0;
  uint32_t next_id = 1;
  // Voices never move: miniaudio keeps pointers into them.
  std::unordered_map<uint32_t, std::unique_ptr<Voice>> voices;
  MonoDownmixes mono_clips;

  Voice* find(uint32_t id) {
    auto found = voices.find(id);
    return found == voices.end() ? nullptr : found->second.get();
  }
  void remove(std::unordered_map<uint32_t, std::unique_ptr<Voice>>::iterator at);
};

}  // namespace tarvelo::audio
