/*
 * Holds what a sound source keeps between updates: per stream its loop, its other voices and its
 * trigger state, and for the whole group its codes, pair states and overrides. An update builds a
 * Run and passes it to the triggers, which start and release voices, and then to the voice pass,
 * which drives them. Each stream points into the script, which the source holds by shared pointer.
 */
#pragma once
// The state of a sound source, shared by its update, its voice pass and its trigger actions.

#include "tarvelo/audio/sound_source.h"
#include "tarvelo/formats/sound/sound_script.h"

#include <random>

namespace tarvelo::audio {

struct VoiceEntry {
  // 0 means that there is no voice.
  uint32_t id = 0;
  float gain = 1;
  std::shared_ptr<const AudioClip> clip;
  float fade_in = 0;
  float fade_out = 0;
  // Seconds of update time, advanced by voice_pass.
  float age = 0;
  // The age at which a fade-out began; negative while there is none.
  float released_at = -1;
  uint64_t start_frame = 0;
  std::string file;
  bool loop_region = false;
};

struct StreamState {
  const formats::SoundStream* stream = nullptr;
  bool enabled = true;
  std::vector<bool> trigger_enabled;
  std::vector<float> timers;
  // Per trigger, how many files it has picked in turn.
  std::vector<uint64_t> counters;
  VoiceEntry loop;
  std::vector<VoiceEntry> voices;
  float volume = 1;
  // The trigger whose loop the stream is in; last_trigger is whichever fired last, loop or not.
  std::optional<size_t> current_trigger;
  // Set by stop_all and cleared once switch_on has restarted the loops.
  std::optional<uint64_t> resume_frame;
  std::optional<size_t> last_trigger;
  bool audible = false;
};

using Values = std::array<float, 13>;
// A variable index at or past this names none of the values.
inline constexpr size_t kNoVariable = std::tuple_size_v<Values>;

struct SoundSource::Impl {
  std::shared_ptr<const formats::SoundScript> script;
  const formats::SoundGroup* group = nullptr;
  ClipLoader loader;
  std::mt19937 rng;
  std::vector<StreamState> streams;
  uint8_t kind = 0;
  Values previous_values{};
  bool previous_valid = false;
  // 1 for on, 0 for off, 255 for not known.
  std::vector<uint8_t> pair_states;
  bool pair_states_set = false;
  std::vector<int32_t> posted_codes;
  std::array<std::optional<float>, 13> overrides;
  bool active = false;
  bool was_on = false;
  std::vector<int32_t> off_codes;
  bool states_only = false;
  std::vector<uint32_t> remote_codes;
  bool random_loop_start = false;
  std::string trace_name;
  float clock = 0;

  // The inputs with the script's own values in place of theirs.
  struct Run {
    // References only, so a Run must not outlive the update that made it.
    const SoundInputs& inputs;
    const Values& values;
    VoiceSink& sink;
  };

  void trace(const std::string& message) const;
  void trace(const StreamState& stream, const std::string& message) const;
  float draw(float min, float max);
  float deactivation_distance() const;

  void switch_on(const Run& run);
  void replay_queued(const Run& run);
  std::vector<int32_t> filter_pairs(const std::vector<int32_t>& codes);
  void run_trigger(StreamState& stream, size_t trigger, float volume, const Run& run);
  void stop_stream(StreamState& stream, VoiceSink& sink);
  void voice_pass(StreamState& stream, float dt, const Run& run);
  void stop_all(VoiceSink& sink);
};

float curve_value(const formats::SoundCurve& curve, float v);
float stream_attenuation(const formats::SoundStream& stream, float d, float deactivation);

}  // namespace tarvelo::audio
