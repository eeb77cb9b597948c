/*
 * Drives the engines of a train from one shared set of handles. make_keyboard_controller picks the
 * driven car and puts a controller on each engine car, all holding the same handles. On update
 * each works out its own traction, compressor rate and sanding, and the driven one then steps the
 * brake valve and stores the valve's state back in the handles.
 */
#include "tarvelo/simulation/trains/keyboard_controller.h"

#include "tarvelo/simulation/trains/car_equipment.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {

// Between 7.5 and 9.0 the last state holds: at 8.0 a filling compressor runs on, while one that
// has switched off stays off. The caller must therefore keep the flag from call to call.
float compressor_governor(bool& on, const LocomotiveInputs& in) {
  const float m = in.main_reservoir;
  if (m < 7.5f) on = true;
  if (m > 9.0f) {
    on = false;
    return 0;
  }
  if (!on) return 0;
  const auto* engine = in.wagon && in.wagon->engine ? &*in.wagon->engine : nullptr;
  return in.scripted_air && engine ? 0.088f / main_reservoir_volume(*engine) : 0.05f;
}

KeyboardController::KeyboardController(std::shared_ptr<DriverHandles> handles, bool driven)
    : handles_(std::move(handles)), driven_(driven) {}

void KeyboardController::update(float dt, const LocomotiveInputs& in, ControllerOutputs& out) {
  out = ControllerOutputs{};
  DriverHandles& hd = *handles_;
  // At least one notch, since the force is divided by this count.
  const uint32_t notches = std::max(1u, hd.notch_count);
  const uint32_t notch = std::min(hd.notch, notches);
  int32_t reverser = hd.reverser > 0 ? 1 : hd.reverser < 0 ? -1 : 0;
  if (in.flipped) reverser = -reverser;
  const uint8_t position = hd.valve_position;
  const auto* engine = in.wagon && in.wagon->engine ? &*in.wagon->engine : nullptr;
  const bool off_line = engine && engine->type == 0 && in.line_supply >= 0 &&
                        !works_on_line(*engine, in.line_supply, in.line_voltage);
  if (engine && !off_line && reverser != 0 && notch != 0 && position != 6) {
    const double most = engine->max_force > 0 ? double{engine->max_force} : 300000.0;
    // Without a power figure the full force holds up to 10 m/s and falls off beyond.
    const double power = engine->max_power > 0 ? double{engine->max_power} : 10 * most;
    const double v = std::fabs(in.speed);
    // With 1,000,000 W, 300,000 N and 2 m/s, power would allow 500,000 N, so the force limit
    // rules; notch 4 of 8 gives 150,000 N. The floor of 0.5 m/s avoids dividing by zero at a
    // stand.
    double force = std::min(power / std::max(0.5, v), most) * notch / notches;
    if (engine->max_velocity > 0 && v > engine->max_velocity) force = 0;
    const double sand = hd.sanding && in.wagon->adhesion[2] > 0 ? double{in.wagon->adhesion[2]} : 1.0;
    const double grip = sand * in.wagon->adhesion[1] * in.adhesion;
    // The wheels pass on at most 90% of the grip: 80,000 kg at 0.3 gives 216,000 N. A grip of zero
    // sets no limit.
    if (grip > 0) force = std::min(force, double{in.wagon->mass} * 10 * grip * 0.9);
    out.force = static_cast<float>(reverser * force);
  }
  out.compressor_rate = compressor_governor(compressor_on_, in);
  out.independent_target = std::clamp(hd.independent, 0.0f, 4.0f);
  out.sanding = hd.sanding;
  // The valve state lives in the shared handles, so a second controller stepping it would advance
  // it twice in one tick.
  if (!driven_) return;
  DriverValveState state{hd.equalising, hd.ep_demand};
  DriverValveInputs valve{
      in.brake_pipe, in.main_reservoir, in.brake_cylinder, hd.running_pressure, in.scripted_air, hd.ep_brake,
      false};
  DriverValveOutput result;
  driver_brake_valve_step(result, state, position, valve, dt);
  hd.equalising = state.equalising;
  hd.ep_demand = state.ep_demand;
  out.pipe_flow = result.rate;
  out.equalising = result.equalising;
  out.emergency = result.emergency;
  out.valve_flags = {static_cast<uint8_t>(result.flags & 0xFF), static_cast<uint8_t>(result.flags >> 8)};
  // A negative demand leaves the target as the reset at the top set it.
  if (result.ep_demand >= 0) out.ep_target = result.ep_demand;
}

// A car index that is out of range or not an engine falls back to the first engine. Without any
// engine the result is null and no controller is set.
std::shared_ptr<DriverHandles> make_keyboard_controller(Train& train, uint64_t car) {
  const auto cars = train.cars();
  auto is_engine = [&](size_t i) { return cars[i].type->engine.has_value(); };
  size_t driven = cars.size();
  if (car < cars.size() && is_engine(car)) {
    driven = car;
  } else {
    for (size_t i = 0; i < cars.size(); ++i) {
      if (is_engine(i)) {
        driven = i;
        break;
      }
    }
  }
  if (driven == cars.size()) return nullptr;
  auto handles = std::make_shared<DriverHandles>();
  if (cars[driven].type->engine->throttle_notches > 0) {
    handles->notch_count = static_cast<uint32_t>(cars[driven].type->engine->throttle_notches);
  }
  for (size_t i = 0; i < cars.size(); ++i) {
    if (is_engine(i)) train.set_controller(i, std::make_unique<KeyboardController>(handles, i == driven));
  }
  return handles;
}

}  // namespace tarvelo::simulation
