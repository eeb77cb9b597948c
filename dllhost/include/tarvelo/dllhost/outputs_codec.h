#pragma once
// Wire form of the Outputs reply, with the client's caps.

#include "tarvelo/dllhost/caps.h"
#include "tarvelo/dllhost/codec.h"
#include "tarvelo/dllhost/outputs.h"

namespace tarvelo::dllhost {

inline void write_unit_output(Writer& w, const UnitOutput& u) {
  w.boolean(u.dll_ready);
  w.raw(u.block);
  w.u8(u.loco_13);
  w.u8(u.loco_14);
  w.u32(u.loco_flags);
  w.rawlist(u.sound_triggers);
  w.rawlist(u.cab_sound_triggers);
  w.rawlist(u.lights);
  w.list(u.events, [](Writer& w, const UnitEvent& e) {
    w.u16(e.code);
    w.u16(e.argument);
    w.wstr(e.text);
  });
  w.rawlist(u.controls);
  w.rawlist(u.displays);
  w.rawlist(u.interior_lights);
  w.rawlist(u.texture_changes);
  w.raw(u.sound_block);
  w.raw(u.cab_sound_block);
  w.i32(u.cab_value);
  w.list(u.aux_sounds, [](Writer& w, const AuxSound& a) {
    w.rawlist(a.triggers);
    w.raw(a.values);
  });
  w.list(u.screens, [](Writer& w, const ScreenOutput& s) {
    w.u32(s.display);
    w.rawlist(s.elements);
    w.wstr_list(s.texts);
  });
  w.rawlist(u.doors);
  w.rawlist(u.diesel_parts);
}

inline void read_unit_output(Reader& r, UnitOutput& u) {
  u.dll_ready = r.boolean();
  r.raw(u.block);
  u.loco_13 = r.u8();
  u.loco_14 = r.u8();
  u.loco_flags = r.u32();
  r.rawlist(u.sound_triggers, caps::entries);
  r.rawlist(u.cab_sound_triggers, caps::entries);
  r.rawlist(u.lights, caps::entries);
  r.list(u.events, caps::entries, [](Reader& r, UnitEvent& e) {
    e.code = r.u16();
    e.argument = r.u16();
    e.text = r.wstr();
  });
  r.rawlist(u.controls, caps::entries);
  r.rawlist(u.displays, caps::entries);
  r.rawlist(u.interior_lights, caps::entries);
  r.rawlist(u.texture_changes, caps::entries);
  r.raw(u.sound_block);
  r.raw(u.cab_sound_block);
  u.cab_value = r.i32();
  r.list(u.aux_sounds, caps::entries, [](Reader& r, AuxSound& a) {
    r.rawlist(a.triggers, caps::entries);
    r.raw(a.values);
  });
  r.list(u.screens, caps::screens, [](Reader& r, ScreenOutput& s) {
    s.display = r.u32();
    r.rawlist(s.elements, caps::screen_elements);
    r.wstr_list(s.texts, caps::screen_elements);
  });
  r.rawlist(u.doors, caps::doors);
  r.rawlist(u.diesel_parts, caps::diesel_parts);
}

inline void write_outputs(Writer& w, const std::vector<UnitOutput>& units, const ConsistValues& v) {
  w.list(units, write_unit_output);
  w.i32(v.code6_value);
  w.f32(v.track_item_distance);
  w.rawlist(v.brake_states);
  w.u8(v.tape_changed);
  w.u8(v.tape_started);
  w.i32(v.tape_unit);
}

inline void read_outputs(Reader& r, std::vector<UnitOutput>& units, ConsistValues& v) {
  r.list(units, caps::units, read_unit_output);
  v.code6_value = r.i32();
  v.track_item_distance = r.f32();
  r.rawlist(v.brake_states, caps::units);
  v.tape_changed = r.u8();
  v.tape_started = r.u8();
  v.tape_unit = r.i32();
}

}  // namespace tarvelo::dllhost
