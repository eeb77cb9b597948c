#pragma once
// A car body on its springs: bounce, pitch, lateral sway, yaw, roll and a little surge, driven by
// what its two bogies meet (track irregularities, switches, rail joints), with bogie hunting at
// speed. Deterministic from the car's seed.

#include "tarvelo/formats/stock/wagon_definition.h"

#include <array>
#include <cstdint>

namespace tarvelo::simulation {

struct SuspensionParams {
  float omega_bounce = 0;  // rad/s
  float omega_pitch = 0;
  float omega_lateral = 0;
  float omega_yaw = 0;
  float omega_roll = 0;
  float omega_surge = 0;
  float zeta_bounce_pitch = 0;
  float zeta_lateral_yaw = 0;
  float zeta_roll = 0;
  float zeta_surge = 0;
  float hunting_wavelength = 0;  // m
  float hunting_amplitude = 0;   // m
  float hunting_modulation = 0;  // m
};

// The springs of a car of that type and mass; stiffness and damping 0 take the type's defaults.
SuspensionParams suspension_params(formats::WagonType type, double type_mass, double stiffness,
                                   double damping, double mass, uint64_t seed);
// The wagon gives no suspension springs of its own: the defaults of its type.
SuspensionParams suspension_params(const formats::WagonDefinition& wagon, double mass, uint64_t seed);

// A fresh seed from the process-wide counter; never 0.
uint64_t next_sway_seed();

struct CarSway {
  // Modes in the order of the arrays below.
  enum Mode : uint8_t { lateral = 0, bounce = 1, surge = 2, roll = 3, pitch = 4, yaw = 5 };
  // Bogie inputs: front then rear, each vertical, lateral, cross level.
  enum Input : uint8_t { vertical_in = 0, lateral_in = 1, cross_in = 2 };

  std::array<float, 6> position{};
  std::array<float, 6> velocity{};
  std::array<float, 2> hunting_phase{};  // front, rear
  float distance_run = 0;
  std::array<float, 6> previous_inputs{};
  bool initialised = false;
  uint64_t seed = 0;
  std::array<float, 6> inputs{};  // written by the train step before each step
  // One-shot kicks, cleared after each step; front then rear.
  std::array<float, 2> vertical_kick{};
  std::array<float, 2> lateral_kick{};
  std::array<float, 2> switch_kick{};
  float switch_kick_duration = 0.2f;  // kept
  std::array<float, 2> joint_impulse{};
  // What the train step writes each step.
  float speed = 0;                 // m/s, never negative
  float lateral_acceleration = 0;  // unbalanced, m/s^2
  float longitudinal_acceleration = 0;
  float bogie_distance = 15.0f;  // m between the bogie centres
  // The switch-kick and joint oscillators of the two bogies.
  std::array<float, 2> switch_position{};
  std::array<float, 2> switch_velocity{};
  std::array<float, 2> switch_amplitude{};
  std::array<float, 2> switch_duration{};
  std::array<float, 2> switch_time{};
  std::array<float, 2> joint_position{};
  std::array<float, 2> joint_velocity{};
  std::array<float, 6> output{};

  static constexpr std::array<float, 6> kLimits{0.06f, 0.05f, 0.05f, 0.05f, 0.02f, 0.01f};

  // One step of dt seconds (the trains pass 0.05).
  void step(const SuspensionParams& params, float dt);
  // The car has been turned end for end.
  void reverse();
  // Back to the state of a new car, keeping the seed.
  void reset();
  // Nothing moves, nothing is pending and no track is felt.
  bool at_rest() const;
};

}  // namespace tarvelo::simulation
