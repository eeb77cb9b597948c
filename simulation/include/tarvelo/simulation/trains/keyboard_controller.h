#pragma once
// The keyboard driver of a train: every locomotive works its traction and compressor from one
// set of driver's handles, and the driven one also works the driver's brake valve.

#include "tarvelo/simulation/brakes/driver_brake_valve.h"
#include "tarvelo/simulation/trains/locomotive_controller.h"

#include <cstdint>
#include <memory>

namespace tarvelo::simulation {

class Train;

struct DriverHandles {
  uint32_t notch_count = 10;
  uint32_t notch = 0;
  int32_t reverser = 0;        // > 0 forward, < 0 back, 0 neutral
  uint8_t valve_position = 1;  // a DriverValvePosition
  bool flag_a = false;         // not read by the controllers
  bool flag_b = false;
  bool flag_c = false;
  float independent = 0;  // atm
  float running_pressure = 5.0f;
  float equalising = 5.0f;  // the driver's valve state
  bool ep_brake = false;
  bool sanding = false;
  float ep_demand = 0;  // the driver's valve state
};

// The compressor's governor on the main reservoir: on below 7.5 atm, off above 9.
float compressor_governor(bool& on, const LocomotiveInputs& inputs);

class KeyboardController : public LocomotiveController {
 public:
  KeyboardController(std::shared_ptr<DriverHandles> handles, bool driven);
  void update(float dt, const LocomotiveInputs& inputs, ControllerOutputs& outputs) override;

  bool driven() const { return driven_; }
  bool compressor_on() const { return compressor_on_; }

 private:
  std::shared_ptr<DriverHandles> handles_;
  bool driven_ = false;
  bool compressor_on_ = false;
};

// Gives every locomotive of the train a keyboard controller over new handles; the driven car is
// the given one when it is a locomotive, else the first. Empty when the train has none.
std::shared_ptr<DriverHandles> make_keyboard_controller(Train& train, uint64_t car);

}  // namespace tarvelo::simulation
