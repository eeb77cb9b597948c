#pragma once
// The brakes and couplings of one car, read from the prepared (lower-cased) text of its file.

#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/formats/text/text_cursor.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::formats {

struct BrakeEquipment {
  // Bits of `equipment`.
  static constexpr std::uint16_t triple_valve = 1;
  static constexpr std::uint16_t auxiliary_reservoir = 2;
  static constexpr std::uint16_t ep_brake = 4;
  static constexpr std::uint16_t handbrake = 8;
  static constexpr std::uint16_t vacuum_brake = 16;
  // Bits of `system`.
  static constexpr std::uint16_t air_single_pipe = 1;
  static constexpr std::uint16_t electro_pneumatic = 2;
  static constexpr std::uint16_t air_twin_pipe = 4;
  static constexpr std::uint16_t vacuum_single_pipe = 8;

  std::uint16_t equipment = 0;
  std::uint16_t system = 0;
  float max_hand_brake_force = 0;  // newtons
  float max_brake_force = 0;       // newtons
  float triple_valve_ratio = 1.0f;
  float max_release_rate = 0;                 // atmospheres per second
  float max_application_rate = 0;             // atmospheres per second
  float max_aux_charging_rate = 0;            // atmospheres per second
  float cylinder_pressure_for_max_force = 0;  // atmospheres
  float pipe_leak_rate = 0;                   // atmospheres per second
  BrakeShoeKind shoe_kind = BrakeShoeKind::none;
  float tarv_brake_force = 0;  // newtons, never negative
  std::string distributor;     // brake distributor script; empty: none
};

struct Coupling {
  std::uint8_t type = 0;  // 0 automatic, 1 bar, 2 chain, 3 other
  std::uint8_t rigid = 0;
  std::array<float, 2> stiffness{};
  std::array<float, 2> damping{};
  std::array<float, 2> break_force{};  // newtons
  std::array<float, 2> r0{};           // metres
  float velocity = 0;
};

// Fills `brakes` from the first block of each keyword anywhere in the text; `error` receives
// "Triple valve ratio non-positive" when the ratio is missing or not positive.
void parse_brake_equipment(std::string_view text, BrakeEquipment& brakes, std::string& error);

// One Coupling body (an empty range when the file has none); zero springs come from `previous`
// when given, else from the mass in kilograms.
void parse_coupling(std::string_view text, StfRange range, float mass, const Coupling* previous,
                    Coupling& coupling);

}  // namespace tarvelo::formats
