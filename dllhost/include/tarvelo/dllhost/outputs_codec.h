#pragma once
// Wire form of the Outputs reply, with the client's caps. The transfer functions list the fields
// once, for the Reader and the Writer alike.

#include <cstdint>
#include <type_traits>

#include "tarvelo/dllhost/caps.h"
#include "tarvelo/dllhost/codec.h"
#include "tarvelo/dllhost/outputs.h"

namespace tarvelo::dllhost {

// The unit's first byte: 0 not initialised, 1 initialised and running, 2 its main DLL switched
// off. A reader takes any other non-zero byte as 1, as it takes a flag.
inline constexpr std::uint8_t UNIT_DLL_OFF = 2;

template <class Io, class Output>
void transfer_dll_state(Io& io, Output& u) {
  std::uint8_t state = u.dll_off ? UNIT_DLL_OFF : u.dll_ready ? 1 : 0;
  io.u8(state);
  if constexpr (!std::is_const_v<Output>) {
    u.dll_off = state == UNIT_DLL_OFF;
    u.dll_ready = state != 0 && !u.dll_off;
  }
}

template <class Io, class Output>
void transfer_unit_output(Io& io, Output& u) {
  transfer_dll_state(io, u);
  io.raw(u.block);
  io.u8(u.loco_13);
  io.u8(u.loco_14);
  io.u32(u.loco_flags);
  io.rawlist(u.sound_triggers, caps::entries);
  io.rawlist(u.cab_sound_triggers, caps::entries);
  io.rawlist(u.lights, caps::entries);
  io.list(u.events, caps::entries, [](auto& item, auto& e) {
    item.u16(e.code);
    item.u16(e.argument);
    item.wstr(e.text);
  });
  io.rawlist(u.controls, caps::entries);
  io.rawlist(u.displays, caps::entries);
  io.rawlist(u.interior_lights, caps::entries);
  io.rawlist(u.texture_changes, caps::entries);
  io.raw(u.sound_block);
  io.raw(u.cab_sound_block);
  io.i32(u.cab_value);
  io.list(u.aux_sounds, caps::entries, [](auto& item, auto& a) {
    item.rawlist(a.triggers, caps::entries);
    item.raw(a.values);
  });
  io.list(u.screens, caps::screens, [](auto& item, auto& s) {
    item.u32(s.display);
    item.rawlist(s.elements, caps::screen_elements);
    item.wstr_list(s.texts, caps::screen_elements);
  });
  io.rawlist(u.doors, caps::doors);
  io.rawlist(u.diesel_parts, caps::diesel_parts);
}

template <class Io, class Units, class Values>
void transfer_outputs(Io& io, Units& units, Values& v) {
  io.list(units, caps::units, [](auto& item, auto& u) { transfer_unit_output(item, u); });
  io.i32(v.code6_value);
  io.f32(v.track_item_distance);
  io.rawlist(v.brake_states, caps::units);
  io.u8(v.tape_changed);
  io.u8(v.tape_started);
  io.i32(v.tape_unit);
}

inline void write_unit_output(Writer& w, const UnitOutput& u) { transfer_unit_output(w, u); }
inline void read_unit_output(Reader& r, UnitOutput& u) { transfer_unit_output(r, u); }
inline void write_outputs(Writer& w, const std::vector<UnitOutput>& units, const ConsistValues& v) {
  transfer_outputs(w, units, v);
}
inline void read_outputs(Reader& r, std::vector<UnitOutput>& units, ConsistValues& v) {
  transfer_outputs(r, units, v);
}

}  // namespace tarvelo::dllhost
