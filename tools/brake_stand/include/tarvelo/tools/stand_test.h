#pragma once
// The brake-valve test stand's program: charging, a service step, release, full service,
// overcharge and its slow removal, emergency; with the times and pressures it measures.

#include "tarvelo/simulation/brakes/brake_valve.h"

#include <string>
#include <vector>

namespace tarvelo::tools {

struct StandSample {
  float time = 0;  // s
  float pipe = 0;
  float zr = 0;
  float tc = 0;
  float ref = 0;
  bool braking = false;
};

// Times in seconds, -1 while never reached; pressures in atm.
struct StandResult {
  std::vector<StandSample> samples;  // one per simulated second
  double charge_time = -1;
  double step_pressure = 0;
  double step_time = -1;
  double release_time = -1;
  double full_pressure = 0;
  double softness = 0;
  double emergency_time = -1;
  double emergency_pressure = 0;
  std::string script_error;  // set when the script failed; the test stopped there
};

// Without a script the built-in distributor of the settings' kind is tested.
StandResult run_stand_test(const simulation::ValveParams& settings, simulation::ScriptDistributor* script);

// "не дошло" for a negative time, else whole seconds and "с".
std::string format_seconds(double seconds);

}  // namespace tarvelo::tools
