#pragma once
// A voice sink that records what a sound source asks of it; the test decides when voices end
// and where their cursors are.

#include "tarvelo/audio/voice_sink.h"

#include <map>
#include <string>
#include <vector>

namespace tarvelo::audio::testing {

class RecordingSink : public VoiceSink {
 public:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    uint8_t mode = 0;
    uint8_t spatial = 0;
    bool playing = true;
    bool released = false;
    float volume = -1;
    float pitch = 1;
    std::optional<uint64_t> seek;
    std::optional<uint64_t> cursor;
  };

  // One-shots end as soon as they start when set.
  bool one_shots_end = false;
  std::map<uint32_t, Voice> voices;
  std::vector<uint32_t> started;  // ids in start order
  std::vector<const AudioClip*> started_clips;
  std::vector<uint32_t> removed;

  uint32_t start_voice(std::shared_ptr<const AudioClip> clip, uint8_t mode, uint8_t spatial) override {
    const uint32_t id = next_++;
    Voice& voice = voices[id];
    voice.clip = std::move(clip);
    voice.mode = mode;
    voice.spatial = spatial;
    voice.playing = !(one_shots_end && mode == kPlayOnce);
    started.push_back(id);
    started_clips.push_back(voices[id].clip.get());
    return id;
  }
  void release_voice(uint32_t id) override {
    if (auto v = voices.find(id); v != voices.end()) v->second.released = true;
  }
  void remove_voice(uint32_t id) override {
    if (voices.erase(id)) removed.push_back(id);
  }
  void update_voice(uint32_t id, float volume, float pitch, const std::array<float, 3>&) override {
    if (auto v = voices.find(id); v != voices.end()) v->second.volume = volume, v->second.pitch = pitch;
  }
  bool is_voice_playing(uint32_t id) override {
    auto v = voices.find(id);
    return v != voices.end() && v->second.playing;
  }
  void seek_voice(uint32_t id, uint64_t frame) override {
    if (auto v = voices.find(id); v != voices.end()) v->second.seek = frame;
  }
  std::optional<uint64_t> voice_cursor(uint32_t id) override {
    auto v = voices.find(id);
    return v == voices.end() ? std::nullopt : v->second.cursor;
  }

  // The voices alive now that play the given clip.
  std::vector<uint32_t> playing_clip(const AudioClip* clip) const {
    std::vector<uint32_t> ids;
    for (const auto& [id, v] : voices)
      if (v.clip.get() == clip && v.playing) ids.push_back(id);
    return ids;
  }

 private:
  uint32_t next_ = 1;
};

}  // namespace tarvelo::audio::testing
