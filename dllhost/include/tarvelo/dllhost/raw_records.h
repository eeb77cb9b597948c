#pragma once
// The fixed records that cross the view byte for byte. Both builds (x86-64 simulator, i386 host)
// must lay them out alike, so every size and every field offset is asserted here. A record is
// all zero when value-initialised.

#include <cstddef>
#include <cstdint>

namespace tarvelo::dllhost {

// One car of the consist, in unit order.
struct CarState {
  std::uint32_t packed;  // byte 0 reversed, 1 connections, 2 engine links, 3 chocks
  std::uint8_t end_valves;
  std::uint8_t unused_5[3];
  float mass;
  float speed;
  float acceleration;
  float resistance_force;
  float gradient_force;
  std::uint32_t unused_28;
  double position;
  float brake_force;
  float brake_cylinder;
  float independent_cylinder;
  float auxiliary_reservoir;
  float working_chamber;
  float brake_pipe;
  float second_brake_pipe;
  float handbrake;
  float main_reservoir;
  float line_voltage;
  float line_frequency;
  float pantograph_current;
  std::uint8_t current_cut_off;
  std::uint8_t unused_89[7];
  bool operator==(const CarState&) const = default;
};
static_assert(sizeof(CarState) == 96);
static_assert(offsetof(CarState, end_valves) == 4 && offsetof(CarState, mass) == 8);
static_assert(offsetof(CarState, gradient_force) == 24 && offsetof(CarState, position) == 32);
static_assert(offsetof(CarState, brake_force) == 40 && offsetof(CarState, brake_pipe) == 60);
static_assert(offsetof(CarState, main_reservoir) == 72 && offsetof(CarState, line_voltage) == 76);
static_assert(offsetof(CarState, pantograph_current) == 84 && offsetof(CarState, current_cut_off) == 88);

// What a unit's DLL wrote into its ENGINE object; fields are named after their use or place.
struct UnitOutputBlock {
  std::uint32_t engine_28;
  float force;
  float counter_step;
  float independent_target;
  float pipe_rate;
  std::uint32_t engine_60;
  float reservoir_rate;
  float extra_value;
  float percent_value;
  std::uint32_t engine_76;
  float shared_value;
  float equalising_pressure;
  std::uint16_t flags;
  std::uint16_t engine_106;
  std::uint16_t sanding;
  std::uint16_t unused_54;
  std::uint32_t release;  // bit 0 train brake, bit 1 independent brake
  std::uint32_t engine_128;
  std::uint32_t engine_132;
  std::uint32_t engine_136;
  std::uint8_t electric_208;
  std::uint8_t electric_209;
  std::uint16_t unused_74;
  float power;
  std::uint8_t diesel_208;
  std::uint8_t unused_81[3];
  std::uint32_t diesel_212;
  std::uint32_t diesel_216;
  bool operator==(const UnitOutputBlock&) const = default;
};
static_assert(sizeof(UnitOutputBlock) == 92);
static_assert(offsetof(UnitOutputBlock, force) == 4 && offsetof(UnitOutputBlock, reservoir_rate) == 24);
static_assert(offsetof(UnitOutputBlock, shared_value) == 40 && offsetof(UnitOutputBlock, flags) == 48);
static_assert(offsetof(UnitOutputBlock, sanding) == 52 && offsetof(UnitOutputBlock, release) == 56);
static_assert(offsetof(UnitOutputBlock, engine_136) == 68 && offsetof(UnitOutputBlock, electric_208) == 72);
static_assert(offsetof(UnitOutputBlock, power) == 76 && offsetof(UnitOutputBlock, diesel_208) == 80);
static_assert(offsetof(UnitOutputBlock, diesel_212) == 84 && offsetof(UnitOutputBlock, diesel_216) == 88);

// One cab control as its SWITCH object holds it.
struct ControlRecord {
  std::int32_t settled;
  std::int32_t commanded;
  std::uint32_t switch_64;
  std::uint32_t flags;
  float position;
  bool operator==(const ControlRecord&) const = default;
};
static_assert(sizeof(ControlRecord) == 20 && offsetof(ControlRecord, position) == 16);

// One cab gauge as its DISPLAY object holds it.
struct DisplayRecord {
  float value;
  std::uint32_t display_44;
  std::int32_t state;  // the display's state, from the object's field at 92
  std::uint8_t display_72[16];
  bool operator==(const DisplayRecord&) const = default;
};
static_assert(sizeof(DisplayRecord) == 28 && offsetof(DisplayRecord, display_72) == 12);

// Eight sound values of an SMS object.
struct UnitBlock {
  std::uint32_t values[8];
  bool operator==(const UnitBlock&) const = default;
};
static_assert(sizeof(UnitBlock) == 32);

struct SwitchQuery {
  std::uint32_t unit;
  std::uint32_t control;
  std::int32_t position;
  bool operator==(const SwitchQuery&) const = default;
};
static_assert(sizeof(SwitchQuery) == 12 && offsetof(SwitchQuery, position) == 8);

struct SwitchCommand {
  std::uint32_t unit;
  std::uint32_t control;
  float value;
  std::uint32_t mode;
  bool operator==(const SwitchCommand&) const = default;
};
static_assert(sizeof(SwitchCommand) == 16 && offsetof(SwitchCommand, mode) == 12);

// What a DLL's _DLLVersion answered for each question 1 to 21; slot 0 stays 0.
struct DllInfo {
  std::uint32_t slots[22];
  bool operator==(const DllInfo&) const = default;
};
static_assert(sizeof(DllInfo) == 88);

struct SignalRecord {
  float distance;
  std::uint32_t states[4];  // highest head state of kinds 1, 3, 2 and 5
  std::uint32_t kinds;
  float value;
  std::int32_t signal_unit;
  bool operator==(const SignalRecord&) const = default;
};
static_assert(sizeof(SignalRecord) == 32 && offsetof(SignalRecord, kinds) == 20);
static_assert(offsetof(SignalRecord, signal_unit) == 28);

struct BlockUpdate {
  std::uint32_t unit;
  std::int16_t source;  // -1 the unit's sound, -2 its cab's, n its aux library n
  std::uint16_t unused_6;
  std::uint8_t on[16];
  std::uint8_t known[16];
  bool operator==(const BlockUpdate&) const = default;
};
static_assert(sizeof(BlockUpdate) == 40 && offsetof(BlockUpdate, source) == 4);
static_assert(offsetof(BlockUpdate, on) == 8 && offsetof(BlockUpdate, known) == 24);

struct ItemAhead {
  float distance;
  float value;
  std::uint16_t kind;
  std::uint16_t unused_10;
  std::uint32_t item;
  bool operator==(const ItemAhead&) const = default;
};
static_assert(sizeof(ItemAhead) == 16 && offsetof(ItemAhead, kind) == 8 && offsetof(ItemAhead, item) == 12);

struct UnitBrakeState {
  float brake_pipe;
  float second_brake_pipe;
  float brake_cylinder;
  float auxiliary_reservoir;
  float working_chamber;
  float main_reservoir;
  bool operator==(const UnitBrakeState&) const = default;
};
static_assert(sizeof(UnitBrakeState) == 24 && offsetof(UnitBrakeState, main_reservoir) == 20);

// One element (CLSSUB) of a cab screen.
struct ScreenElement {
  std::uint32_t clssub_164;
  std::uint32_t clssub_136;
  std::uint8_t clssub_140[16];
  std::uint8_t clssub_28[16];
  bool operator==(const ScreenElement&) const = default;
};
static_assert(sizeof(ScreenElement) == 40 && offsetof(ScreenElement, clssub_28) == 24);

struct DoorRecord {
  std::int32_t state;
  std::int32_t commanded;
  bool operator==(const DoorRecord&) const = default;
};
static_assert(sizeof(DoorRecord) == 8);

// A diesel unit's DIESELPART object, copied whole.
struct DieselPart {
  std::uint8_t bytes[20];
  bool operator==(const DieselPart&) const = default;
};
static_assert(sizeof(DieselPart) == 20);

// One control of a cab screen display; the kind decides what the shared fields mean.
struct ScreenControl {
  std::uint32_t kind;  // 1 arrow, 2 link, 3 label, 4 bar, 5 grid, 6 sector
  std::uint32_t flags;
  std::int32_t initial_state;
  std::int32_t parent;
  std::uint32_t label_length;
  std::uint32_t frame_count;
  std::uint32_t texture_count;
  std::uint32_t blend_mode;
  std::uint32_t sub_colour;
  float area[4];
  float uv[4];
  std::uint32_t kind_value_68;
  std::uint32_t kind_value_72;
  float values_range[4];
  std::uint32_t sector_shape;
  std::uint32_t sector_granularity;
  float animation_time;
  float sub_fade[2];
  float range_low;
  bool operator==(const ScreenControl&) const = default;
};
static_assert(sizeof(ScreenControl) == 116);
static_assert(offsetof(ScreenControl, area) == 36 && offsetof(ScreenControl, uv) == 52);
static_assert(offsetof(ScreenControl, kind_value_68) == 68 && offsetof(ScreenControl, values_range) == 76);
static_assert(offsetof(ScreenControl, sector_shape) == 92 && offsetof(ScreenControl, animation_time) == 100);
static_assert(offsetof(ScreenControl, range_low) == 112);

}  // namespace tarvelo::dllhost
