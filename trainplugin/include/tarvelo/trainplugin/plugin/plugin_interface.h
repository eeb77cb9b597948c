#pragma once
// The binary interface of a native train plug-in: a 64-bit shared library exporting
// "tarv_train_plugin", which takes 1 and returns the plug-in's table. Plain C layouts (natural
// alignment, 8-byte pointers), the platform's calling convention, NUL-terminated 8-bit texts.
// Plug-ins include this header alone.

#include <cstddef>
#include <cstdint>

namespace tarvelo::trainplugin {

struct HostTable;
struct PluginCreateInfo;
struct PluginInput;
struct PluginOutput;

using PluginHandle = void*;

struct PluginTable {
  std::uint32_t size;  // 56 or more; only the first 56 bytes are read
  std::uint32_t reserved;
  const char* name;                                                             // may be null
  PluginHandle (*create)(const HostTable* host, const PluginCreateInfo* info);  // null: failure
  void (*destroy)(PluginHandle);                                                // optional
  void (*step)(PluginHandle, double dt, const PluginInput* input, PluginOutput* output);
  // Optional; 0 refuses the user's change of a control.
  std::int32_t (*can_switch)(PluginHandle, std::uint32_t control, float current_target, float value);
  // Optional; the control has reached its new value.
  void (*switched)(PluginHandle, std::uint32_t control, float previous_value);
};
inline constexpr std::uint32_t kPluginTableSize = 56;
static_assert(sizeof(PluginTable) == kPluginTableSize && offsetof(PluginTable, switched) == 48);

// The simulator's functions; each takes `context` first. Lives as long as the instance.
struct HostTable {
  std::uint32_t size;  // 88
  std::uint32_t reserved;
  void* context;
  std::int32_t (*find_control)(void* context, const char* name);  // -1: none
  float (*get_control)(void* context, std::int32_t index);
  void (*set_control)(void* context, std::int32_t index, float value);  // value, target, position at once
  std::int32_t (*find_display)(void* context, const char* name);
  void (*set_display)(void* context, std::int32_t index, float value, std::int32_t extra);
  void (*push_sound_trigger)(void* context, std::int32_t cab, std::int32_t trigger);
  float (*engine_parameter)(void* context, const char* name, float fallback);
  void (*message)(void* context, std::int32_t ignored, const char* text);
  void (*log)(void* context, std::uint32_t level, const char* text);  // 2 and up: an error
};
static_assert(sizeof(HostTable) == 88 && offsetof(HostTable, log) == 80);

// Valid during create only.
struct PluginCreateInfo {
  std::uint32_t size;  // 32
  std::uint32_t reserved;
  const char* wagon_name;
  std::int32_t kind;  // 2 diesel, 1 anything else
  std::int32_t engine_count;
  std::int32_t axle_count;
  float mass;  // kg
};
static_assert(sizeof(PluginCreateInfo) == 32 && offsetof(PluginCreateInfo, mass) == 28);

// Pressures in kgf/cm2.
struct PluginInput {
  std::uint32_t size;  // 56
  std::uint32_t reserved;
  double time;  // s since the instance was made, this step included
  float speed;  // m/s, signed by the car's orientation
  std::uint32_t reserved2;
  float brake_pipe;
  float brake_cylinder;
  float main_reservoir;
  float independent_cylinder;
  float line_voltage;    // V; 3000 when the simulation has none
  float line_frequency;  // Hz, 0 for direct current
  std::uint32_t flags;   // 1 active, 2 reversed, 4 always
  std::uint32_t reserved3;
};
static_assert(sizeof(PluginInput) == 56 && offsetof(PluginInput, flags) == 48);

// Filled with the values below before each step, so a plug-in may leave fields alone.
struct PluginOutput {
  std::uint32_t size = 52;
  float force = 0;  // N
  float counter_step = 0;
  float pipe_rate = 0;  // per second
  float reservoir_rate = 0;
  float independent_target = -1;  // -1: none
  float equalising_target = -1;
  float shared_value = -1;
  float sanding = 0;  // on above 0.5
  std::uint32_t reserved36 = 0;
  std::uint32_t reserved40 = 0;
  std::uint16_t flags = 1;
  std::uint16_t pantographs = 0;  // bit n-1: pantograph n up; the low byte is read
  std::uint32_t emergency = 0;    // on when not 0
};
static_assert(sizeof(PluginOutput) == 52 && offsetof(PluginOutput, flags) == 44 &&
              offsetof(PluginOutput, pantographs) == 46);

using PluginEntry = const PluginTable* (*)(std::int32_t version);
inline constexpr const char* kPluginEntryName = "tarv_train_plugin";

}  // namespace tarvelo::trainplugin
