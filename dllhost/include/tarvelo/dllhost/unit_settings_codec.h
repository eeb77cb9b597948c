#pragma once
// Wire form of the unit settings and the sound sets (requests 2 and 8).

#include "tarvelo/dllhost/caps.h"
#include "tarvelo/dllhost/codec.h"
#include "tarvelo/dllhost/unit_settings.h"

namespace tarvelo::dllhost {

inline void write_parameters(Writer& w, const std::vector<trainplugin::LibraryParameter>& items) {
  w.list(items, [](Writer& w, const trainplugin::LibraryParameter& p) {
    w.wstr(p.name);
    w.f32(p.value);
    w.wstr(p.text);
  });
}

inline void read_parameters(Reader& r, std::vector<trainplugin::LibraryParameter>& items) {
  r.list(items, caps::entries, [](Reader& r, trainplugin::LibraryParameter& p) {
    p.name = r.wstr();
    p.value = r.f32();
    p.text = r.wstr();
  });
}

inline void write_aux_library(Writer& w, const AuxLibrary& a) {
  w.wstr(a.name);
  w.wstr(a.module_path);
  w.u32(a.variable_stack);
  write_parameters(w, a.parameters);
  w.list(a.calls, [](Writer& w, const AuxCall& c) {
    w.u16(c.code);
    w.u16(c.flags);
  });
  w.boolean(a.has_sound);
  w.i32(a.sound);
}

inline void read_aux_library(Reader& r, AuxLibrary& a) {
  a.name = r.wstr();
  a.module_path = r.wstr();
  a.variable_stack = r.u32();
  read_parameters(r, a.parameters);
  r.list(a.calls, caps::entries, [](Reader& r, AuxCall& c) {
    c.code = r.u16();
    c.flags = r.u16();
  });
  a.has_sound = r.boolean();
  a.sound = r.i32();
}

inline void write_cab_switch(Writer& w, const CabSwitch& s) {
  w.u32(s.id);
  w.u32(s.state_count);
  w.u32(s.initial_state);
  w.u32(s.flags);
  w.f32(s.animation_time);
  w.raw(s.keys);
  w.wstr(s.name);
  w.u32(s.fixed_state);
  w.f32(s.first_precision);
  w.f32(s.second_precision);
  w.i16(s.parent);
  w.list(s.shortcut_states, [](Writer& w, const std::vector<std::uint32_t>& states) { w.rawlist(states); });
}

inline void read_cab_switch(Reader& r, CabSwitch& s) {
  s.id = r.u32();
  s.state_count = r.u32();
  s.initial_state = r.u32();
  s.flags = r.u32();
  s.animation_time = r.f32();
  r.raw(s.keys);
  s.name = r.wstr();
  s.fixed_state = r.u32();
  s.first_precision = r.f32();
  s.second_precision = r.f32();
  s.parent = r.i16();
  r.list(s.shortcut_states, caps::shortcuts,
         [](Reader& r, std::vector<std::uint32_t>& states) { r.rawlist(states, caps::shortcut_states); });
}

inline void write_cab_display(Writer& w, const CabDisplay& d) {
  w.u32(d.id);
  w.raw(d.values_range);
  w.f32(d.granularity);
  w.u32(d.flags);
  w.u32(d.reserved);
  w.wstr(d.name);
  w.u32(d.initial_state);
  w.boolean(d.has_corners);
  w.raw(d.corners);
  w.i32(d.reference_screen);
  w.rawlist(d.controls);
}

inline void read_cab_display(Reader& r, CabDisplay& d) {
  d.id = r.u32();
  r.raw(d.values_range);
  d.granularity = r.f32();
  d.flags = r.u32();
  d.reserved = r.u32();
  d.name = r.wstr();
  d.initial_state = r.u32();
  d.has_corners = r.boolean();
  r.raw(d.corners);
  d.reference_screen = r.i32();
  r.rawlist(d.controls, caps::screen_controls);
}

inline void write_cab_settings(Writer& w, const CabSettings& c) {
  w.boolean(c.parsed);
  w.list(c.switches, write_cab_switch);
  w.list(c.displays, write_cab_display);
  w.u32(c.light_source_count);
  w.u32(c.texture_change_count);
  w.u32(c.interior_door_count);
  w.u32(c.signal_light_count);
  w.u32(c.signal_aspect_count);
  w.boolean(c.signalisation_scripted);
  w.wstr_list(c.animations);
  w.u32(c.switches_number);
  w.u32(c.displays_number);
  w.rawlist(c.light_source_ids);
  w.rawlist(c.texture_change_ids);
  w.rawlist(c.texture_change_values);
  w.wstr_list(c.interior_doors);
  w.rawlist(c.interior_door_ids);
}

inline void read_cab_settings(Reader& r, CabSettings& c) {
  c.parsed = r.boolean();
  r.list(c.switches, caps::entries, read_cab_switch);
  r.list(c.displays, caps::entries, read_cab_display);
  c.light_source_count = r.u32();
  c.texture_change_count = r.u32();
  c.interior_door_count = r.u32();
  c.signal_light_count = r.u32();
  c.signal_aspect_count = r.u32();
  c.signalisation_scripted = r.boolean();
  r.wstr_list(c.animations, caps::entries);
  c.switches_number = r.u32();
  c.displays_number = r.u32();
  r.rawlist(c.light_source_ids, caps::id_list);
  r.rawlist(c.texture_change_ids, caps::id_list);
  r.rawlist(c.texture_change_values, caps::id_list);
  r.wstr_list(c.interior_doors, caps::entries);
  r.rawlist(c.interior_door_ids, caps::id_list);
}

inline void write_unit_settings(Writer& w, const UnitSettings& u) {
  w.u8(u.engine_kind);
  w.u32(u.car_uid);
  w.u32(u.car_id);
  w.f32(u.mass);
  w.u32(u.light_count);
  w.u32(u.exterior_door_count);
  w.wstr_list(u.exterior_animations);
  w.rawlist(u.exterior_door_times);
  w.rawlist(u.exterior_door_ids);
  w.rawlist(u.lights);
  w.wstr(u.wagon_name);
  w.wstr(u.locomotive_series);
  w.wstr(u.dll_path);
  w.u32(u.library_number);
  w.u32(u.variable_stack);
  w.u32(u.engine_count);
  w.u32(u.axle_count);
  write_parameters(w, u.engine_parameters);
  w.list(u.aux_libraries, write_aux_library);
  write_cab_settings(w, u.cab);
  w.i32(u.exterior_sound);
  w.i32(u.cab_sound);
}

inline void read_unit_settings(Reader& r, UnitSettings& u) {
  u.engine_kind = r.u8();
  u.car_uid = r.u32();
  u.car_id = r.u32();
  u.mass = r.f32();
  u.light_count = r.u32();
  u.exterior_door_count = r.u32();
  r.wstr_list(u.exterior_animations, caps::entries);
  r.rawlist(u.exterior_door_times, caps::id_list);
  r.rawlist(u.exterior_door_ids, caps::id_list);
  r.rawlist(u.lights, caps::lights);
  u.wagon_name = r.wstr();
  u.locomotive_series = r.wstr();
  u.dll_path = r.wstr();
  u.library_number = r.u32();
  u.variable_stack = r.u32();
  u.engine_count = r.u32();
  u.axle_count = r.u32();
  read_parameters(r, u.engine_parameters);
  r.list(u.aux_libraries, caps::entries, read_aux_library);
  read_cab_settings(r, u.cab);
  u.exterior_sound = r.i32();
  u.cab_sound = r.i32();
}

inline void write_named_block(Writer& w, const NamedBlock& b) {
  w.wstr_list(b.trigger_names);
  w.rawlist(b.trigger_numbers);
  w.list(b.trigger_groups, [](Writer& w, const std::vector<std::uint16_t>& g) { w.rawlist(g); });
}

inline void read_named_block(Reader& r, NamedBlock& b) {
  r.wstr_list(b.trigger_names, caps::triggers);
  r.rawlist(b.trigger_numbers, caps::triggers);
  r.list(b.trigger_groups, caps::trigger_groups,
         [](Reader& r, std::vector<std::uint16_t>& g) { r.rawlist(g, caps::group_triggers); });
}

}  // namespace tarvelo::dllhost
