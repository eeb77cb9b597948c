#pragma once
// One scalability group of a sound script played as a live sound: activation by distance and
// camera, the triggers its owner's values fire, the actions they run on a voice sink.

#include "tarvelo/audio/voice_sink.h"

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvelo::formats {
struct SoundScript;
struct SoundGroup;
}  // namespace tarvelo::formats

namespace tarvelo::audio {

struct SoundSourcePointState {
  float gain = 1;
  float distance = 0;
};

struct SoundInputs {
  std::array<float, 13> values{};  // by the script's variable number: 0 speed, 1 distance, ...
  uint8_t camera = 0;              // 0 external, 1 cab, 2 passenger
  std::array<float, 3> position{0, 0, 0};
  std::span<const int32_t> codes;
  std::span<const uint8_t> events;  // 0 rail joint, 1 junction, 2 any joint
  float volume = 1;
  bool window_camera = false;
  std::span<const SoundSourcePointState> source_points;
  bool non_positional = false;
  bool attenuate = false;
};

struct StreamStateRecord {
  uint32_t code = 0;
  float volume = 1;
  uint32_t trigger_count = 0;
};

struct TriggerStates {
  std::array<uint32_t, 4> on{};
  std::array<uint32_t, 4> known{};
};

class SoundSource {
 public:
  // `kind`: 1 not positioned and always on; 2, 3, 4 positioned with distance loss; else balance
  // only. `group` is one of the script's groups.
  SoundSource(std::shared_ptr<const formats::SoundScript> script, const formats::SoundGroup* group,
              uint8_t kind, ClipLoader loader, uint32_t seed);
  ~SoundSource();
  SoundSource(const SoundSource&) = delete;
  SoundSource& operator=(const SoundSource&) = delete;

  void update(float dt, const SoundInputs& inputs, VoiceSink& sink);
  void stop_all(VoiceSink& sink);
  void load_all_clips();
  void set_remote_codes(std::vector<uint32_t> codes);
  uint32_t stream_state_code(size_t stream) const;
  std::vector<StreamStateRecord> collect_stream_states() const;
  std::optional<TriggerStates> trigger_states() const;

  bool is_active() const;
  // Voices the source holds: loops and what plays out, over all streams.
  size_t voice_entries() const;
  // Tracing is on while the name is not empty.
  void set_trace_name(std::string name);
  void set_random_loop_start(bool on);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::audio
