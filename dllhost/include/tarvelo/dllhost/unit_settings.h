/*
 * Plain records for the settings of one unit, filled by the Reader and sent by the Writer in
 * unit_settings_codec.h. UnitSettings is the root: it holds the auxiliary libraries and one
 * CabSettings, which in turn holds the switches and displays. Sound sets are not nested in it;
 * they travel as a separate list of NamedBlock in the load and layout requests. Equality compares
 * member by member, so a NaN in a float member makes a record unequal even to its own copy.
 */
#pragma once
// The DLL settings of one unit and the sound sets that they refer to, in their wire order.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tarvelo/dllhost/library_parameter.h"
#include "tarvelo/dllhost/light_settings.h"
#include "tarvelo/dllhost/raw_records.h"

namespace tarvelo::dllhost {

struct AuxCall {
  std::uint16_t code = 0;   // 1 run, 2 ALSN, 3 speed limit, 4 switched, 5 can-switch
  std::uint16_t flags = 0;  // bit 15: before the main DLL
  bool operator==(const AuxCall&) const = default;
};

struct AuxLibrary {
  std::u16string name;
  std::u16string module_path;
  std::uint32_t variable_stack = 0;
  std::vector<trainplugin::LibraryParameter> parameters;
  std::vector<AuxCall> calls;
  bool has_sound = false;
  std::int32_t sound = -1;  // index of its NamedBlock
  bool operator==(const AuxLibrary&) const = default;
};

// Transferred as raw bytes, so these two one-byte fields are themselves the wire form and leave no
// padding. The modifiers add up: 3 is shift with ctrl.
struct SwitchKey {
  std::uint8_t key;
  std::uint8_t modifiers;  // 1 shift, 2 ctrl, 4 alt
  bool operator==(const SwitchKey&) const = default;
};

struct CabSwitch {
  std::uint32_t id = 0;
  std::uint32_t state_count = 0;
  std::uint32_t initial_state = 0;
  std::uint32_t flags = 0;
  float animation_time = 0;
  std::array<SwitchKey, 2> keys{};
  std::u16string name;
  std::uint32_t fixed_state = 0;
  float first_precision = 0;
  float second_precision = 0;
  std::int16_t parent = -1;
  // Because the bit patterns are kept as integers, 1.0f is stored as 0x3F800000, and equality is
  // bitwise: 0.0f and -0.0f differ here, unlike in the float members.
  std::vector<std::vector<std::uint32_t>> shortcut_states;  // f32 bit patterns per key frame
  bool operator==(const CabSwitch&) const = default;
};

struct CabDisplay {
  std::uint32_t id = 0;
  std::array<float, 4> values_range{};
  float granularity = 0;
  std::uint32_t flags = 0;
  std::uint32_t reserved = 0;
  std::u16string name;
  std::uint32_t initial_state = 0;
  bool has_corners = false;
  // Three floats for each corner, so the top-right one starts at index 3 and the bottom-right one
  // at index 6.
  std::array<float, 9> corners{};  // top-left, top-right, bottom-right
  std::int32_t reference_screen = -1;
  std::vector<ScreenControl> controls;
  bool operator==(const CabDisplay&) const = default;
};

// The counts and the id lists are independent values: nothing here or in the codec makes
// light_source_count equal the length of light_source_ids, so check the list's own size before
// indexing it.
struct CabSettings {
  bool parsed = false;
  std::vector<CabSwitch> switches;
  std::vector<CabDisplay> displays;
  std::uint32_t light_source_count = 0;
  std::uint32_t texture_change_count = 0;
  std::uint32_t interior_door_count = 0;
  std::uint32_t signal_light_count = 0;
  std::uint32_t signal_aspect_count = 0;
  bool signalisation_scripted = false;
  std::vector<std::u16string> animations;
  std::uint32_t switches_number = 0;
  std::uint32_t displays_number = 0;
  std::vector<std::uint32_t> light_source_ids;
  std::vector<std::uint32_t> texture_change_ids;
  std::vector<std::uint32_t> texture_change_values;
  std::vector<std::u16string> interior_doors;
  std::vector<std::uint32_t> interior_door_ids;
  bool operator==(const CabSettings&) const = default;
};

// A new member takes part in the comparison by itself, but it crosses the wire only once
// transfer_unit_settings lists it too.
struct UnitSettings {
  std::uint8_t engine_kind = 0;  // 1 electric, 2 diesel
  std::uint32_t car_uid = 0;
  std::uint32_t car_id = 0;
  float mass = 0;
  std::uint32_t light_count = 0;
  std::uint32_t exterior_door_count = 0;
  std::vector<std::u16string> exterior_animations{};
  std::vector<std::uint32_t> exterior_door_times{};
  std::vector<std::uint32_t> exterior_door_ids{};
  std::vector<trainplugin::LightSettings> lights{};
  std::u16string wagon_name{};
  std::u16string locomotive_series{};
  std::u16string dll_path{};
  std::uint32_t library_number = 0;
  std::uint32_t variable_stack = 0;
  std::uint32_t engine_count = 0;
  std::uint32_t axle_count = 0;
  std::vector<trainplugin::LibraryParameter> engine_parameters{};
  std::vector<AuxLibrary> aux_libraries{};
  CabSettings cab{};
  std::int32_t exterior_sound = -1;
  std::int32_t cab_sound = -1;
  bool operator==(const UnitSettings&) const = default;
};

// One sound set: the named triggers of a sound script and its trigger groups.
struct NamedBlock {
  // Names and numbers are two lists, each with its own length on the wire; equal lengths are not
  // enforced here.
  std::vector<std::u16string> trigger_names;
  std::vector<std::uint16_t> trigger_numbers;
  std::vector<std::vector<std::uint16_t>> trigger_groups;
  bool operator==(const NamedBlock&) const = default;
};

}  // namespace tarvelo::dllhost
