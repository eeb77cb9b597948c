#pragma once
// The driver's brake valve (seven positions) and the EP brake demand set with it: a pure step
// over the equalising reservoir and the demand, which the caller keeps between steps.

#include <cstdint>

namespace tarvelo::simulation {

enum class DriverValvePosition : uint8_t {
  charge = 0,      // "I charge"
  running = 1,     // "II running"
  lap = 2,         // "III lap"
  lap_feed = 3,    // "IV lap+feed"
  ep_service = 4,  // "VE EP service"
  service = 5,     // "V service"
  emergency = 6,   // "VI emergency"
};

// The label the train window shows; null for a value past the last position.
const char* driver_valve_label(uint8_t position);

struct DriverValveState {
  float equalising = 5.0f;  // atm
  float ep_demand = 0;      // atm
};

struct DriverValveInputs {
  float pipe = 0;          // brake pipe at the locomotive, atm
  float supply = 0;        // main reservoir: the equalising reservoir never rises above it
  float cylinder = 0;      // the locomotive's own brake cylinder
  float set_pressure = 5;  // what the running position keeps
  bool realistic = false;  // the realistic air model is in force
  bool ep_on = false;
  bool slow_service = false;  // the EP service position lowers the reservoir while EP is off
};

struct DriverValveOutput {
  float rate = 0;  // atm/s on the pipe: positive charges, negative vents
  float equalising = 0;
  bool emergency = false;
  float ep_demand = -1;  // -1: none
  uint16_t flags = 1;    // 3 when an EP demand is given
};

// Positions past the last change nothing and demand no flow.
DriverValveOutput& driver_brake_valve_step(DriverValveOutput& out, DriverValveState& state, uint8_t position,
                                           const DriverValveInputs& in, float dt);

}  // namespace tarvelo::simulation
