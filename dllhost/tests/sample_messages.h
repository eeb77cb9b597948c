/*
 * Builds fixed messages as plain values, each larger one put together from smaller builders. The
 * full locomotive goes into both the load and the layout request, and the two cars into both the
 * frame and the layout request, so a change to a shared builder changes more than one message. The
 * functions keep no state and return a new object at each call. All the fractions are sums of
 * powers of two, such as 4.8125 = 77/16, so they are exact in 32-bit floats and can be compared
 * with ==.
 */
#pragma once
// The sample messages of tests/tools/dllhost_wire.py, built again here field for field, so that
// what the script encodes and what the C++ codec decodes can be compared whole.

#include <tarvelo/dllhost/outputs.h>
#include <tarvelo/dllhost/requests.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace tarvelo::dllhost::test {

// Keeps the bit pattern and does not convert the number: 1.5f gives 0x3FC00000, not 1.
inline std::uint32_t f32_bits(float v) { return std::bit_cast<std::uint32_t>(v); }

// Writes a rising run, so a shifted or reordered copy shows: first 16 and count 16 give 16 to 31.
// `out` must have room for `count` bytes; values above 255 wrap.
inline void fill_bytes(std::uint8_t* out, int first, int count) {
  for (int i = 0; i < count; ++i) out[i] = static_cast<std::uint8_t>(first + i);
}

// Leaves the other members at their defaults, which gives the messages a nearly empty unit beside
// the full one.
inline UnitSettings default_settings(std::uint32_t car_uid, std::uint32_t car_id, float mass = 0) {
  UnitSettings u;
  u.car_uid = car_uid;
  u.car_id = car_id;
  u.mass = mass;
  return u;
}

inline UnitSettings sample_locomotive() {
  UnitSettings u = default_settings(101, 7, 84000.0f);
  u.engine_kind = 1;
  u.light_count = 1;
  u.exterior_door_count = 2;
  u.exterior_animations = {u"pantograph1", u"wiper"};
  // These times travel as raw float bits, here 0x3FC00000 and 0x40000000.
  u.exterior_door_times = {f32_bits(1.5f), f32_bits(2.0f)};
  u.exterior_door_ids = {11, 12};
  u.lights = {{2, 0xFFFFEE00, 0.5f, 0.25f, 0.75f, 64.0f, {1.0f, 2.5f, -3.0f}}};
  u.wagon_name = u"vl80";
  u.locomotive_series = u"ВЛ80";
  u.dll_path = u"/dlls/loco.dll";
  u.library_number = 3;
  u.variable_stack = 4096;
  u.engine_count = 2;
  u.axle_count = 8;
  u.engine_parameters = {{u"p1", 0.5f, u"t1"}};
  AuxLibrary aux;
  aux.name = u"brakes";
  aux.module_path = u"/dlls/brakes.dll";
  aux.variable_stack = 512;
  // The empty last string covers a text of length zero.
  aux.parameters = {{u"br_395id1", 12.0f, u""}};
  aux.calls = {{1, 0x8000}, {4, 2}};
  aux.has_sound = true;
  aux.sound = 1;
  u.aux_libraries = {aux};
  u.exterior_sound = 0;
  u.cab_sound = 1;

  // A reference, so the settings below land in the returned unit; a copy would be lost.
  CabSettings& cab = u.cab;
  cab.parsed = true;
  CabSwitch s;
  s.id = 5;
  s.state_count = 7;
  s.initial_state = 2;
  s.flags = 0x10;
  s.animation_time = 0.375f;
  s.keys = {SwitchKey{'A', 1}, SwitchKey{0, 0}};
  s.name = u"kran395";
  s.fixed_state = 1;
  s.first_precision = 0.125f;
  s.second_precision = 0.25f;
  s.parent = -1;
  // Two lists, one with the bits of 0.0f and 1.0f (0 and 0x3F800000) and one empty, so an inner
  // length of zero is covered.
  s.shortcut_states = {{f32_bits(0.0f), f32_bits(1.0f)}, {}};
  cab.switches = {s};
  CabDisplay d;
  d.id = 9;
  d.values_range = {0.0f, 150.0f, 0.0f, 1.0f};
  d.granularity = 0.5f;
  d.flags = 3;
  d.name = u"speed";
  d.initial_state = 0;
  d.has_corners = true;
  d.corners = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  d.reference_screen = 2;
  // The braces zero the members that have no initialiser of their own. Without them, elements not
  // set below, such as area[0], could be indeterminate and make the comparison unreliable.
  ScreenControl c{};
  c.kind = 3;
  c.flags = 1;
  c.initial_state = -1;
  c.parent = 4;
  c.label_length = 9;
  c.frame_count = 2;
  c.texture_count = 1;
  c.blend_mode = 5;
  c.sub_colour = 0xFF00FF00;
  c.area[2] = 64.0f;
  c.area[3] = 16.0f;
  c.uv[2] = 1.0f;
  c.uv[3] = 0.5f;
  c.kind_value_72 = 9;
  c.animation_time = 0.5f;
  c.sub_fade[0] = 0.25f;
  c.sub_fade[1] = 0.75f;
  d.controls = {c};
  cab.displays = {d};
  cab.light_source_count = 1;
  cab.texture_change_count = 2;
  cab.interior_door_count = 1;
  cab.signal_light_count = 3;
  cab.signal_aspect_count = 4;
  cab.signalisation_scripted = true;
  cab.animations = {u"needle"};
  // Deliberately different from the single entry in cab.switches: the number has to travel as its
  // own field and cannot be taken from the list size.
  cab.switches_number = 6;
  cab.displays_number = 1;
  cab.light_source_ids = {21};
  cab.texture_change_ids = {31, 32};
  cab.texture_change_values = {41, 42};
  cab.interior_doors = {u"door_l"};
  cab.interior_door_ids = {51};
  return u;
}

// The second block is left at its defaults to cover empty lists, and the groups of the first
// differ in length, two numbers and then one.
inline std::vector<NamedBlock> sample_named_blocks() {
  NamedBlock horn;
  horn.trigger_names = {u"horn", u"bell"};
  horn.trigger_numbers = {1, 2};
  horn.trigger_groups = {{1, 2}, {3}};
  return {horn, NamedBlock{}};
}

// A full unit followed by a nearly empty one: if the first is read too long or too short, the
// second no longer matches. The folder name goes beyond ASCII on purpose.
inline LoadRequest sample_load_request() {
  LoadRequest q;
  q.dll_folder = u"/dlls/é";
  q.train_kind = 1;
  q.units = {sample_locomotive(), default_settings(102, 8, 22000.0f)};
  q.named_blocks = sample_named_blocks();
  return q;
}

// The first car sets most fields and the second only a few, so zeros are compared as well.
inline std::vector<CarState> sample_cars() {
  CarState a{};
  a.packed = 0x00015501;
  a.end_valves = 3;
  a.mass = 84000.0f;
  a.speed = 12.5f;
  a.acceleration = -0.25f;
  a.resistance_force = 1500.0f;
  a.gradient_force = -200.0f;
  a.position = 9.5;
  a.brake_force = 4000.0f;
  a.brake_cylinder = 1.5f;
  a.independent_cylinder = 0.5f;
  a.auxiliary_reservoir = 5.0f;
  a.working_chamber = 5.25f;
  a.brake_pipe = 5.0f;
  a.second_brake_pipe = 4.75f;
  a.main_reservoir = 8.5f;
  a.line_voltage = 3000.0f;
  a.pantograph_current = 250.0f;
  a.current_cut_off = 1;
  CarState b{};
  b.packed = 0x0200AA00;
  b.mass = 22000.0f;
  b.position = 28.0;
  b.brake_pipe = 4.5f;
  b.handbrake = 1.0f;
  return {a, b};
}

inline FrameState sample_frame_state() {
  FrameState f;
  f.time_of_day = 43200.5;
  f.step = 0.0625f;
  f.world_value = 20.0f;
  f.night = 1;
  f.direction = 1;
  f.cars = sample_cars();
  f.speed_limits = {22.0f, 16.5f, 800.0f, -1.0f, 11.0f, 300.0f, -1.0f, -1.0f, -1.0f};
  // Lists 0, 1 and 3 get one, two and one records, and list 2 is left unset, so a record that
  // lands in the wrong list shows.
  f.signals[0] = {SignalRecord{0.0f, {2, 2, 2, 2}, 0, 0.0f, -1}};
  f.signals[1] = {SignalRecord{640.0f, {1, 0, 3, 0}, 5, 0.5f, 3},
                  SignalRecord{1900.0f, {4, 0, 0, 0}, 1, 0.0f, 4}};
  f.signals[3] = {SignalRecord{0.5f, {0, 0, 0, 0}, 8, 0.0f, -1}};
  f.next_limit = 16.5f;
  f.next_limit_distance = 1200.0f;
  // 65535 needs an unsigned reading; as a signed 16-bit number it would be -1.
  f.signal_units = {SignalUnit{3, 1000, 65535, -12.5f, 3.0f, 99.25f, u"SIG-3"}};
  BlockUpdate b{};
  b.unit = 0;
  b.source = -2;
  // `on` holds 0 to 15 while `known` is all 0xFF, so the two arrays cannot be swapped unnoticed.
  fill_bytes(b.on, 0, 16);
  std::memset(b.known, 0xFF, sizeof b.known);
  f.block_updates = {b};
  TrackItem t;
  t.id = 77;
  t.kind = 3;
  t.s_data_number = 1.5f;
  t.s_data_integer = 9;
  t.p_x = -100.0f;
  t.p_z = 50.0f;
  t.p_tile_x = 1;
  t.p_tile_z = 2;
  t.r_x = -101.0f;
  t.r_y = 7.0f;
  t.r_z = 51.0f;
  t.r_tile_x = 1;
  t.r_tile_z = 2;
  t.kind_values = {1, 78, 0, 0, 0, 0, 0, 30, 12};
  t.name = u"Platform A";
  t.station = u"Станция";
  f.track_items = {t};
  f.items_ahead = {ItemAhead{250.0f, 1.0f, 3, 0, 77}};
  f.look_ahead = 5000.0f;
  f.control_holder = 0;
  return f;
}

// The three units use the sources 0, -1 and -2, spread over trains of two units and one, which
// tests the nested counts and the sign.
inline LayoutRequest sample_layout_request() {
  LayoutRequest q;
  q.named_blocks = {sample_named_blocks()[0]};
  q.trains = {TrainLayout{1, {LayoutUnit{0, default_settings(101, 7)}, LayoutUnit{-1, sample_locomotive()}}},
              TrainLayout{3, {LayoutUnit{-2, default_settings(102, 8)}}}};
  q.moving = true;
  q.cars = sample_cars();
  return q;
}

inline UnitOutput sample_unit_output() {
  UnitOutput u;
  u.dll_ready = true;
  u.block.engine_28 = 1;
  u.block.force = 125000.0f;
  u.block.counter_step = 0.5f;
  // Four different bytes with the top bit set, so a wrong byte order or a signed reading shows.
  u.block.independent_target = -1.0f;
  u.block.pipe_rate = -0.25f;
  u.block.reservoir_rate = 0.125f;
  u.block.shared_value = 3.5f;
  u.block.equalising_pressure = 5.0f;
  u.block.flags = 3;
  u.block.sanding = 1;
  u.block.release = 2;
  u.block.electric_208 = 7;
  u.block.power = -1.0f;
  u.block.diesel_216 = 0xDEADBEEF;
  u.loco_13 = 1;
  u.loco_14 = 2;
  u.loco_flags = 0x200;
  u.sound_triggers = {3, 7};
  u.cab_sound_triggers = {9};
  u.lights = {1, 0};
  u.events = {UnitEvent{14, 0, u"Привет"}, UnitEvent{3, 1, u""}};
  u.controls = {ControlRecord{2, 3, 4, 5, 2.5f}};
  DisplayRecord d{72.5f, 1, -2, {}};
  fill_bytes(d.display_72, 16, 16);
  u.displays = {d};
  u.interior_lights = {1};
  u.texture_changes = {2, 3};
  u.sound_block = UnitBlock{{1, 2, 3, 4, 5, 6, 7, 8}};
  // Numbers apart from those of sound_block, so exchanging the two blocks fails the comparison.
  u.cab_sound_block = UnitBlock{{11, 12, 13, 14, 15, 16, 17, 18}};
  u.cab_value = 4;
  u.aux_sounds = {AuxSound{{5}, UnitBlock{{9, 9, 9, 9, 9, 9, 9, 9}}}};
  ScreenElement e{1, 2, {}, {}};
  // The two arrays get ranges that do not overlap, 0 to 15 and 100 to 115.
  fill_bytes(e.clssub_140, 0, 16);
  fill_bytes(e.clssub_28, 100, 16);
  u.screens = {ScreenOutput{2, {e}, {u"12:30"}}};
  u.doors = {DoorRecord{1, 0}};
  // Part i is filled with the byte i, so the order of the four parts is checked.
  for (int i = 1; i <= 4; ++i) {
    DieselPart p;
    std::memset(p.bytes, i, sizeof p.bytes);
    u.diesel_parts.push_back(p);
  }
  return u;
}

inline ConsistValues sample_consist_values() {
  ConsistValues v;
  v.code6_value = -5;
  v.track_item_distance = 812.5f;
  v.brake_states = {UnitBrakeState{5.0f, 4.75f, 0.5f, 5.0f, 4.8125f, 8.5f}};
  v.tape_changed = 1;
  v.tape_started = 0;
  v.tape_unit = 3;
  return v;
}

// dll_ready keeps its default, which the wire test expects to be false, and a sound trigger is
// still present.
inline UnitOutput switched_off_unit_output() {
  UnitOutput u;
  u.dll_off = true;
  u.sound_triggers = {4};
  return u;
}

// The order matters: the wire test looks up the default unit at index 1 and the switched-off one
// at index 2.
inline std::vector<UnitOutput> sample_unit_outputs() {
  return {sample_unit_output(), UnitOutput{}, switched_off_unit_output()};
}

}  // namespace tarvelo::dllhost::test
