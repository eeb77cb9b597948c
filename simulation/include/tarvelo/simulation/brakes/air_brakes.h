#pragma once
// The realistic brake pipe of a train: air along the pipe car by car, open ends, leaks, the
// emergency wave, the drivers' valves, and each car's distributor (script or built-in).

#include "tarvelo/simulation/brakes/brake_valve.h"
#include "tarvelo/simulation/trains/locomotive_controller.h"
#include "tarvelo/simulation/trains/train_car.h"

#include <memory>
#include <string>
#include <vector>

namespace tarvelo::simulation {

struct DistributorSlot {
  uint8_t kind = 1;
  bool braking = false;
  bool emergency = false;
  float ref = 0;
  float last_pipe = 0;
  float emergency_delay = -1;  // s until the emergency wave arrives; negative: none on its way
  float vent_time = 0;         // s of emergency venting left
  std::shared_ptr<ScriptDistributor> script;
  double script_seconds = 0;  // spent in the script during the current step
};

struct AirBrakeInputs {
  const std::vector<ControllerOutputs>* outputs = nullptr;  // one per car
  std::vector<bool> has_controller;                         // one per car
  std::vector<bool> pipe_connected;                         // one per coupling
};

// A script may spend this much of one step over all its calls before it is dropped.
inline constexpr double kScriptStepBudget = 0.020;

// The pipe runs across the coupling of `ahead` to `behind`: both hoses joined, both end valves open.
bool pipe_joined(const TrainCar& ahead, const TrainCar& behind);

// Sub-steps of a step of `dt` seconds.
int air_brake_substeps(float dt);
// m3 of pipe a car holds.
float car_pipe_volume(const TrainCar& car);

void load_brake_distributors(std::vector<DistributorSlot>& slots, const std::vector<TrainCar>& cars);
void step_air_brakes(std::vector<DistributorSlot>& slots, std::vector<TrainCar>& cars,
                     const AirBrakeInputs& in, float dt);

// Writes the text and a line end to standard error once per process.
void warn_once(const std::string& text);

}  // namespace tarvelo::simulation
