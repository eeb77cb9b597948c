#pragma once
// How a train is simulated; copied into the train and changed through its setters.

#include <cstdint>

namespace tarvelo::simulation {

struct TrainSettings {
  uint32_t coupler_substeps = 1;  // kept in 1..8
  bool coupler_break_events = true;
  bool derailment = true;
  uint8_t realistic_air = 0;  // 1 runs the cars' brake-valve scripts
  uint8_t body_motion = 1;    // 0: each body on its own sway model; else the simple swing
  float track_roughness = 1.0f;
  uint8_t rail_condition = 0;
  bool limit_brake_force = false;
  bool distributor_stability = false;
};

}  // namespace tarvelo::simulation
