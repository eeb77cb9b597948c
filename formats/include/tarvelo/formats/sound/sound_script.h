#pragma once
// Sound definitions (.sms): scalability groups of streams, each started, stopped and shaped by
// triggers, curves and actions. All texts are lower case: the file is lower-cased before reading.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

enum class SoundTriggerKind : uint8_t {
  none = 0,
  initial = 1,
  discrete = 2,
  variable = 3,
  random = 4,
  event = 5
};

enum class SoundEvent : uint8_t {
  wagon_on_joint = 0,
  wagon_on_junction = 1,
  wagon_on_any_joint = 2,
  other = 3
};

enum class SoundActionKind : uint8_t {
  none = 0,
  play_one_shot = 1,
  start_loop = 2,
  start_loop_release = 3,
  release_loop_release = 4,
  release_loop_release_with_jump = 5,
  set_stream_volume = 6,
  enable_trigger = 7,
  disable_trigger = 8,
  enable_stream = 9,
  disable_stream = 10,
  suspend_stream = 11,
  halt_playback = 12,
  post_trigger = 13,
  set_variable_value = 14,
  increase_variable_value = 15,
};

// 2 to 9 are variable1 to variable8.
enum class SoundVariable : uint8_t {
  speed = 0,
  distance = 1,
  variable1 = 2,
  variable8 = 9,
  acceleration = 10,
  radius = 11,
  distance_travelled = 12,
  none = 13,
};

// "speed", "distance", "variable1".."variable8", "acceleration", "radius",
// "distance_travelled"; empty for none.
std::string_view sound_variable_name(SoundVariable variable);

struct SoundNamedTrigger {
  std::string name;
  int32_t code = 0;
};

struct SoundActivation {
  bool present = false;
  bool cab_cam = false;
  bool external_cam = false;
  bool passenger_cam = false;
  std::optional<float> distance;
};

struct SoundSourcePoint {
  float x = 0;
  float y = 0;
  float z = 0;
  float gain = 1;
};

struct SoundTriggerPair {
  std::vector<uint32_t> on;
  std::vector<uint32_t> off;
  std::vector<uint32_t> halt;
};

struct SoundFile {
  std::string name;
  int32_t number = -1;
};

struct SoundAction {
  SoundActionKind kind = SoundActionKind::none;
  std::vector<SoundFile> files;
  bool random_selection = false;
  float value = 1;
  float fade = 0;
  uint32_t number = 0;
  SoundVariable variable = SoundVariable::none;
};

struct SoundTrigger {
  SoundTriggerKind kind = SoundTriggerKind::none;
  std::string keyword;
  uint32_t number = 0;
  SoundVariable variable = SoundVariable::none;
  bool rising = true;
  float threshold = 0;
  float delay_min = 0;
  float delay_max = 0;
  float volume_min = 1;
  float volume_max = 1;
  SoundEvent event = SoundEvent::other;
  int32_t event_value = 0;
  std::vector<SoundAction> actions;
};

struct SoundCurvePoint {
  float x = 0;
  float y = 0;
};

struct SoundCurve {
  SoundVariable control = SoundVariable::none;
  std::vector<SoundCurvePoint> points;
  float granularity = 0;
};

struct SoundAttenuation {
  float factor = 1;
  float distance = 0;
  int32_t model = 1;
};

struct SoundStream {
  int32_t priority = 0;
  float volume = 1;
  std::vector<SoundTrigger> triggers;
  std::optional<SoundCurve> volume_curve;
  std::optional<SoundCurve> frequency_curve;
  std::vector<uint32_t> sources;  // indices into the group's sound_sources
  std::optional<SoundAttenuation> attenuation;
  bool window_camera = false;
};

struct SoundGroup {
  int32_t level = 0;
  SoundActivation activation;
  SoundActivation deactivation;
  float volume = 1;
  bool stereo = false;
  std::vector<SoundSourcePoint> sound_sources;
  std::vector<SoundTriggerPair> trigger_pairs;
  std::vector<uint32_t> nondistributable_triggers;
  std::vector<SoundStream> streams;
};

struct SoundScript {
  std::vector<SoundGroup> groups;
  std::vector<SoundNamedTrigger> named_triggers;
  std::vector<std::string> unknown_keywords;  // each once, in the order first met
  std::string error;
  // Set when the file's brackets do not balance, naming the line where it goes wrong; what the
  // reader made of it is kept, but streams and triggers may be missing.
  std::string bracket_error;

  // The group a user of the given mode plays: 0 and 1 world and weather sounds, 2 the player's
  // train, 3 and 4 other trains. Null when no group fits.
  const SoundGroup* pick_group(uint8_t mode) const;
};

SoundScript load_sound_script(const core::Vfs& vfs, const core::VirtualPath& path);
SoundScript parse_sound_script(std::string_view bytes);

// Empty when the text's brackets (outside quoted text) balance; otherwise the report, with the line
// of a ")" that closes nothing, or of the block that most likely lacks its ")": the last one that
// closes on a line indented unlike its own.
std::string bracket_balance_error(std::string_view text);

// Where a file named in a script may lie, in the order to try: beside the script, then in
// SOUND. Names that cannot be joined or that climb above the content root give no candidate.
std::vector<core::VirtualPath> sound_file_candidates(const core::VirtualPath& script,
                                                     std::string_view file_name);

}  // namespace tarvelo::formats
