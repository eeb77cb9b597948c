#pragma once
// Every voice of the simulator on one miniaudio engine: caps on voices heard and existing,
// silencing of inaudible loops, the program's own gain and balance, pause with the game.

#include "tarvelo/audio/voice_sink.h"

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tarvelo::audio {

struct EngineOptions {
  uint32_t max_playing = 1024;   // voices heard at once
  uint32_t max_voices = 8192;    // voices existing at once, heard or silenced
  bool use_device = true;        // false mixes only when asked to render
  uint32_t channels = 2;         // without a device
  uint32_t sample_rate = 48000;  // without a device
};

class AudioEngine final : public VoiceSink {
 public:
  explicit AudioEngine(const EngineOptions& options = {});
  ~AudioEngine() override;
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  uint32_t start_voice(std::shared_ptr<const AudioClip> clip, uint8_t mode, uint8_t spatial) override;
  void release_voice(uint32_t id) override;
  void remove_voice(uint32_t id) override;
  void update_voice(uint32_t id, float volume, float pitch, const std::array<float, 3>& position) override;
  bool is_voice_playing(uint32_t id) override;
  void seek_voice(uint32_t id, uint64_t frame) override;
  std::optional<uint64_t> voice_cursor(uint32_t id) override;

  bool is_open() const;
  // Empty when open, "no audio playback device" otherwise.
  const std::string& status_text() const;
  uint64_t voice_count() const;
  uint64_t playing_count() const;
  void set_listener(const std::array<float, 3>& position, const std::array<float, 3>& forward);
  void set_paused(bool paused);
  void set_master_volume(float volume);
  float master_volume() const;
  void reap_finished_voices();

  // Without a device: mixes the next frames (interleaved, the engine's channels) on the
  // caller's thread; silence while paused. Empty when open with a device or closed.
  std::vector<float> render(uint64_t frames);
  // The same into a 32-bit float WAV file; false when nothing could be rendered or written.
  bool render_to_wav(const std::filesystem::path& path, uint64_t frames);
  uint32_t channels() const;
  uint32_t sample_rate() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  bool paused_ = false;
};

// The engine the viewer runs with: on the default device, or without one when `offline`. When it
// cannot open, writes "sound: <status>, running silent" on `out` and gives null.
std::unique_ptr<AudioEngine> open_sound(bool offline, std::ostream& out);

}  // namespace tarvelo::audio
