#pragma once
// A car's air distributor: the state one step reads and writes, the car's settings for the
// step, the built-in model of the three known types and the distributor scripts.

#include "tarvelo/formats/stock/wagon_definition.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace tarvelo::simulation {

struct ValveState {
  float pipe = 0;  // atm
  float zr = 0;    // auxiliary reservoir
  float tc = 0;    // brake cylinder
  float ref = 0;   // what the distributor compares the pipe against
  bool braking = false;
  bool emergency = false;
};

struct ValveParams {
  uint8_t kind = 1;  // 0 freight (483), 1 carriage (292), 2 carriage with EP (305)
  float tc_max = 3.8f;
  float ratio = 0;
  float v_pipe = 0;  // m3
  float v_zr = 0.055f;
  float v_tc = 0.008f;
  float mass = 0;  // kg
  bool ep_wired = false;
  uint8_t load = 3;  // 1 empty, 2 medium, 3 loaded
  bool mountain = false;
  uint8_t plug = 0;  // 0 short train, 1 long train, 2 accelerator off
};

float valve_fill_limit(uint8_t kind, uint8_t load);
float valve_volume_factor(uint8_t kind);
// The explicit mode when not 0, else by mass.
uint8_t load_mode(uint8_t explicit_mode, float mass);
uint8_t car_brake_kind(const formats::WagonDefinition& type);

// `rate` is taken for the scripts' sake and not used.
void builtin_distributor_step(ValveState& state, const ValveParams& params, float rate, float ep, float dt);

class ScriptDistributor {
 public:
  ScriptDistributor();
  ~ScriptDistributor();
  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

// Null with a text in `error` when the script does not compile, its main body fails or it
// defines no step function.
std::unique_ptr<ScriptDistributor> load_brake_script(std::string_view source, const std::string& name,
                                                     std::string& error);
// False with a text in `error` and `state` untouched when the call fails.
bool run_brake_script(ScriptDistributor& script, ValveState& state, const ValveParams& params, float rate,
                      float ep, float dt, std::string& error);

}  // namespace tarvelo::simulation
