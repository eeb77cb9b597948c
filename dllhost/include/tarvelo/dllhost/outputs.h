#pragma once
// The Outputs reply of requests 3, 4 and 8: one output per unit, then the consist values.

#include <cstdint>
#include <string>
#include <vector>

#include "tarvelo/dllhost/raw_records.h"

namespace tarvelo::dllhost {

struct UnitEvent {
  std::uint16_t code = 0;
  std::uint16_t argument = 0;
  std::u16string text;  // code 14 only
  bool operator==(const UnitEvent&) const = default;
};

struct AuxSound {
  std::vector<std::uint16_t> triggers;
  UnitBlock values{};
  bool operator==(const AuxSound&) const = default;
};

struct ScreenOutput {
  std::uint32_t display = 0;
  std::vector<ScreenElement> elements;
  std::vector<std::u16string> texts;
  bool operator==(const ScreenOutput&) const = default;
};

struct UnitOutput {
  bool dll_ready = false;  // the DLL was initialised; nothing else counts without it
  // The unit's main DLL is switched off (a fault, a refused load): its outputs are zero and stay so.
  bool dll_off = false;
  // The cab signal as a native plug-in gives it; the DLL host's replies leave it unset.
  bool signal_valid = false;  // the signal word is to be read
  std::int16_t signal_word = 0;
  std::int32_t signal_aspect = 0;
  UnitOutputBlock block{};
  std::uint8_t loco_13 = 0;
  std::uint8_t loco_14 = 0;
  std::uint32_t loco_flags = 0;
  std::vector<std::uint16_t> sound_triggers;
  std::vector<std::uint16_t> cab_sound_triggers;
  std::vector<std::uint32_t> lights;
  std::vector<UnitEvent> events;
  std::vector<ControlRecord> controls;
  std::vector<DisplayRecord> displays;
  std::vector<std::uint32_t> interior_lights;
  std::vector<std::uint16_t> texture_changes;
  UnitBlock sound_block{};
  UnitBlock cab_sound_block{};
  std::int32_t cab_value = 8;  // CABIN+112, 8 without a cab
  std::vector<AuxSound> aux_sounds;
  std::vector<ScreenOutput> screens;
  std::vector<DoorRecord> doors;
  std::vector<DieselPart> diesel_parts;
  bool operator==(const UnitOutput&) const = default;
};

// What follows the unit outputs; only request 4 fills all but the brake states, only request 3
// the brake states.
struct ConsistValues {
  std::int32_t code6_value = 0;
  float track_item_distance = 0;
  std::vector<UnitBrakeState> brake_states;
  std::uint8_t tape_changed = 0;
  std::uint8_t tape_started = 0;
  std::int32_t tape_unit = -1;
  bool operator==(const ConsistValues&) const = default;
};

}  // namespace tarvelo::dllhost
