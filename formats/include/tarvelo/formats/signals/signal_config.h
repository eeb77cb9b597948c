#pragma once
// A route's signal configuration (sigcfg.dat): light textures and colours, signal types with
// their lights, draw states and aspects, signal shapes, script file names.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/formats/signals/signal_name.h"
#include "tarvelo/formats/text/text_blocks.h"

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

enum class SignalAspect : std::uint8_t {
  STOP = 0,
  STOP_AND_PROCEED = 1,
  RESTRICTING = 2,
  APPROACH_1 = 3,
  APPROACH_2 = 4,
  APPROACH_3 = 5,
  CLEAR_1 = 6,
  CLEAR_2 = 7,
  BLOCK_OBSTRUCTED = 8,
  FAILED = 9,
};

// "STOP" .. "FAILED"; "?" above 9.
const char* signal_aspect_name(SignalAspect aspect);
// Accepts the lower-case names in any capitalisation, whole and exact.
std::optional<SignalAspect> signal_aspect_from_name(std::string_view name);

enum class SignalFnType : std::uint8_t { NORMAL = 1, SHUNTING = 2, DISTANCE = 3, REPEATER = 4, INFO = 5 };

enum class SignalSubObjectKind : std::uint8_t {
  SIGNAL_HEAD = 0,
  DECOR = 1,
  NUMBER_PLATE = 2,
  GRADIENT_PLATE = 3,
  USER = 4,
  OTHER = 5,
};

struct LightTexture {
  std::string name;
  std::string texture_file;
  float u_start = 0.0f;
  float v_start = 0.0f;
  float u_end = 1.0f;
  float v_end = 1.0f;
};

struct LightColour {
  std::uint8_t alpha = 0;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct LightsTabEntry {
  std::string name;
  LightColour colour;
};

struct SignalLight {
  std::int32_t index = 0;
  std::string name;
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float radius = 0.0f;
};

struct DrawLight {
  std::int32_t light = 0;  // the index field of a SignalLight
  bool flashing = false;
};

struct SignalDrawState {
  std::int32_t index = 0;
  std::string name;
  std::vector<DrawLight> draw_lights;
  float semaphore_pos = -1.0f;
};

struct SignalTypeAspect {
  SignalAspect aspect = SignalAspect::STOP;
  std::string draw_state_name;
  std::int32_t draw_state = -1;  // position in SignalType::draw_states, -1 when none matches
  float speed = -1.0f;           // m/s; -1 when no speed is given
};

struct SignalType {
  std::string name;          // lower_signal_name of the written name: the lookup key
  std::string display_name;  // as written
  SignalFnType fn_type = SignalFnType::NORMAL;
  std::string light_texture;
  bool semaphore = false;
  std::vector<SignalLight> lights;
  std::vector<SignalDrawState> draw_states;
  std::vector<SignalTypeAspect> aspects;
  std::int32_t num_clear_ahead = 0;
  float flash_on = 0.0f;
  float flash_off = 0.0f;
  float semaphore_info = -1.0f;

  // Position of the first draw state of that name (ASCII case folded); -1 when none.
  std::int32_t draw_state_index(std::string_view name) const;
};

struct SignalSubObject {
  std::int32_t index = 0;
  std::string name;
  std::string description;
  SignalSubObjectKind kind = SignalSubObjectKind::OTHER;
  std::int32_t user_number = 0;  // USER only; kept within 0..32 (beyond every feature bit)
  std::string signal_type;       // lower_signal_name of the head's signal type
  bool optional = false;
  bool is_default = false;
  bool back_facing = false;
  bool jn_link = false;
  std::vector<std::int32_t> jn_links;
};

struct SignalShape {
  std::string shape_file;  // lower-cased like signal names: the lookup key
  std::string description;
  std::vector<SignalSubObject> sub_objects;
};

struct SignalConfig {
  std::vector<LightTexture> light_textures;
  std::vector<LightsTabEntry> lights;
  std::vector<SignalType> signal_types;
  std::vector<SignalShape> signal_shapes;
  std::vector<std::string> script_files;
  bool shunting_auto_mode = false;
  std::vector<std::string> warnings;
  std::string error;  // not empty: the whole configuration failed

  const SignalType* find_signal_type(std::string_view name) const;
  const SignalShape* find_signal_shape(std::string_view shape_file) const;
  const LightsTabEntry* find_light(std::string_view name) const;
  const LightTexture* find_light_texture(std::string_view name) const;
};

SignalConfig load_signal_config(const core::Vfs& vfs, const core::VirtualPath& route_folder);
SignalConfig parse_sigcfg(std::string_view bytes);
void parse_signal_type(const TextBlock& block, SignalConfig& config);
void parse_signal_subobjects(const TextBlock& block, SignalConfig& config);

// True when the block's first "signalflags" child holds the flag (values ASCII-lower-cased).
bool has_signal_flag(const TextBlock& block, std::string_view flag);

}  // namespace tarvelo::formats
