#pragma once
// The driver of a locomotive: what a train's step gives each car's controller and what the
// controller gives back, once per 0.05 s step.

#include "tarvelo/formats/stock/wagon_definition.h"

#include <array>
#include <cstdint>

namespace tarvelo::simulation {

struct LocomotiveInputs {
  float speed = 0;  // m/s seen from the car: negated when it is flipped
  float brake_pipe = 0;
  float main_reservoir = 0;
  float brake_cylinder = 0;
  float independent_cylinder = 0;
  bool flipped = false;
  const formats::WagonDefinition* wagon = nullptr;
  bool scripted_air = false;
  float adhesion = 1;      // rail condition and brake shoes; 1 on dry rails
  float line_supply = -1;  // negative when electrification is not simulated
  float line_voltage = 0;  // V
};

struct ControllerOutputs {
  float force = 0;          // N in the car's own direction
  float dynamic_brake = 0;  // N added to the car's brake force
  float pipe_flow = 0;      // atm/s: positive feeds the pipe from the main reservoir
  float independent_target = -1;
  float compressor_rate = 0;  // atm/s into the main reservoir
  float reserved = 0;
  float ep_target = -1;
  float hand_brake_percent = 0;
  bool hand_brake_absolute = false;
  std::array<uint8_t, 2> valve_flags{1, 0};  // bit 0: the valve works the pipe; bit 1: EP demand valid
  bool release_brake = false;
  bool release_independent = false;
  float equalising = -1;
  bool emergency = false;
  bool sanding = false;
  float power = -1;  // W; negative: the step takes force x speed
};

class LocomotiveController {
 public:
  virtual ~LocomotiveController() = default;
  virtual void update(float dt, const LocomotiveInputs& inputs, ControllerOutputs& outputs) = 0;
  // True when the controller runs the car's brakes itself (no brake-valve scripts then).
  virtual bool controls_brakes() const { return false; }
};

}  // namespace tarvelo::simulation
