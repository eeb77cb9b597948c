/*
 * Reads and writes the settings through one set of templates, so the order of the calls is the
 * wire format for both directions. transfer_unit_settings walks the whole unit and hands its
 * nested records to the functions above it; sound sets go separately through transfer_named_block.
 * Each list is passed with a limit from caps. The inline functions at the end choose the direction
 * by fixing Io to Writer or Reader. Moving, adding or dropping a call changes the format, so both
 * processes must be built from the same list.
 */
#pragma once
// Wire form of the unit settings and the sound sets (requests 2 and 8). Each transfer function
// lists its record's fields once, for the Reader and the Writer alike.

#include "tarvelo/dllhost/caps.h"
#include "tarvelo/dllhost/codec.h"
#include "tarvelo/dllhost/unit_settings.h"

namespace tarvelo::dllhost {

// The record type is a template parameter so that it can be deduced as const for the Writer and as
// mutable for the Reader.
template <class Io, class Parameters>
void transfer_parameters(Io& io, Parameters& items) {
  io.list(items, caps::entries, [](auto& item, auto& p) {
    item.wstr(p.name);
    item.f32(p.value);
    item.wstr(p.text);
  });
}

template <class Io, class Aux>
void transfer_aux_library(Io& io, Aux& a) {
  io.wstr(a.name);
  io.wstr(a.module_path);
  io.u32(a.variable_stack);
  transfer_parameters(io, a.parameters);
  io.list(a.calls, caps::entries, [](auto& item, auto& c) {
    item.u16(c.code);
    item.u16(c.flags);
  });
  io.boolean(a.has_sound);
  io.i32(a.sound);
}

template <class Io, class Switch>
void transfer_cab_switch(Io& io, Switch& s) {
  io.u32(s.id);
  io.u32(s.state_count);
  io.u32(s.initial_state);
  io.u32(s.flags);
  io.f32(s.animation_time);
  // The two keys go as the four bytes they occupy in memory, with no call for each field.
  io.raw(s.keys);
  io.wstr(s.name);
  io.u32(s.fixed_state);
  io.f32(s.first_precision);
  io.f32(s.second_precision);
  io.i16(s.parent);
  // Two limits apply: one to the number of key frames, the other to the states inside each of
  // them.
  io.list(s.shortcut_states, caps::shortcuts,
          [](auto& item, auto& states) { item.rawlist(states, caps::shortcut_states); });
}

template <class Io, class Display>
void transfer_cab_display(Io& io, Display& d) {
  io.u32(d.id);
  io.raw(d.values_range);
  io.f32(d.granularity);
  io.u32(d.flags);
  io.u32(d.reserved);
  io.wstr(d.name);
  io.u32(d.initial_state);
  io.boolean(d.has_corners);
  // The corners are transferred whatever has_corners says, so the fields behind them do not shift
  // with the flag.
  io.raw(d.corners);
  io.i32(d.reference_screen);
  io.rawlist(d.controls, caps::screen_controls);
}

template <class Io, class Cab>
void transfer_cab_settings(Io& io, Cab& c) {
  // An unparsed cab still transfers every field below; the flag shortens nothing.
  io.boolean(c.parsed);
  io.list(c.switches, caps::entries, [](auto& item, auto& s) { transfer_cab_switch(item, s); });
  io.list(c.displays, caps::entries, [](auto& item, auto& d) { transfer_cab_display(item, d); });
  io.u32(c.light_source_count);
  io.u32(c.texture_change_count);
  io.u32(c.interior_door_count);
  io.u32(c.signal_light_count);
  io.u32(c.signal_aspect_count);
  io.boolean(c.signalisation_scripted);
  io.wstr_list(c.animations, caps::entries);
  io.u32(c.switches_number);
  io.u32(c.displays_number);
  io.rawlist(c.light_source_ids, caps::id_list);
  io.rawlist(c.texture_change_ids, caps::id_list);
  io.rawlist(c.texture_change_values, caps::id_list);
  io.wstr_list(c.interior_doors, caps::entries);
  io.rawlist(c.interior_door_ids, caps::id_list);
}

template <class Io, class Settings>
void transfer_unit_settings(Io& io, Settings& u) {
  io.u8(u.engine_kind);
  io.u32(u.car_uid);
  io.u32(u.car_id);
  io.f32(u.mass);
  io.u32(u.light_count);
  io.u32(u.exterior_door_count);
  io.wstr_list(u.exterior_animations, caps::entries);
  io.rawlist(u.exterior_door_times, caps::id_list);
  io.rawlist(u.exterior_door_ids, caps::id_list);
  // The lights have no transfer function of their own: rawlist takes the elements whole, so a
  // change to the layout of LightSettings changes the wire form.
  io.rawlist(u.lights, caps::lights);
  io.wstr(u.wagon_name);
  io.wstr(u.locomotive_series);
  io.wstr(u.dll_path);
  io.u32(u.library_number);
  io.u32(u.variable_stack);
  io.u32(u.engine_count);
  io.u32(u.axle_count);
  transfer_parameters(io, u.engine_parameters);
  io.list(u.aux_libraries, caps::entries, [](auto& item, auto& a) { transfer_aux_library(item, a); });
  transfer_cab_settings(io, u.cab);
  io.i32(u.exterior_sound);
  io.i32(u.cab_sound);
}

template <class Io, class Block>
void transfer_named_block(Io& io, Block& b) {
  io.wstr_list(b.trigger_names, caps::triggers);
  io.rawlist(b.trigger_numbers, caps::triggers);
  // The outer limit counts the groups, the inner one the triggers in a single group.
  io.list(b.trigger_groups, caps::trigger_groups,
          [](auto& item, auto& g) { item.rawlist(g, caps::group_triggers); });
}

// The const record makes the compiler reject a transfer function that would modify the settings
// while they are being written.
inline void write_unit_settings(Writer& w, const UnitSettings& u) { transfer_unit_settings(w, u); }
inline void read_unit_settings(Reader& r, UnitSettings& u) { transfer_unit_settings(r, u); }
inline void write_named_block(Writer& w, const NamedBlock& b) { transfer_named_block(w, b); }
inline void read_named_block(Reader& r, NamedBlock& b) { transfer_named_block(r, b); }

}  // namespace tarvelo::dllhost
