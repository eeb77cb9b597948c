/*
 * Advances the driver's brake valve by one time step. The handle position picks a branch that
 * moves the equalising reservoir's pressure and derives from it the rate at which the brake pipe
 * is to change; running_rate does this for position II. Reservoir pressure and EP demand live in
 * the state between calls, so steps have to run in time order. A position outside the enum leaves
 * both as they were and gives rate 0.
 */
#include "tarvelo/simulation/brakes/driver_brake_valve.h"

#include <algorithm>

namespace tarvelo::simulation {
namespace {

// The lower bound is applied last, so a supply below zero gives 0; std::clamp would be undefined
// with its bounds crossed.
float clamp_to_supply(float e, float supply) { return std::max(0.0f, std::min(e, supply)); }

// Position II: the reservoir goes to the set pressure and the pipe follows it.
float running_rate(float& e, const DriverValveInputs& in, float dt) {
  const float s = in.supply, p = in.pipe, k = in.set_pressure;
  if (k > e) {
    // Filling slows only within the last 0.125 below the supply: with supply 8 and reservoir 4.5,
    // 2 * 3.5 is cut to 0.25 per second.
    e += dt * std::clamp(2 * (s - e), 0.0f, 0.25f);
  } else if (!in.realistic && in.cylinder > 0 && e - p < 0.1f) {
    e += 0.15f * dt;  // a slight overcharge that pushes the release
  }
  e = std::min(s, e);
  if (e > k) {
    if (in.realistic) {
      e = std::max(k, e - 0.002f * dt);
    } else if (e > p) {
      e = std::max(k, e - 0.003f * dt);
    }
  } else if (!in.realistic && e > p) {
    e -= 0.003f * dt;  // the stabiliser's steady drain
  }
  // A reservoir up to 0.01 above the pipe feeds nothing, which keeps the rate from flickering
  // around balance. Reservoir 5.0 over pipe 4.1 feeds at 0.9 / 1.8 = 0.5.
  if (e - 0.01f > p) return (e - p) / 1.8f;
  if (p > e) return std::max(-0.5f, e - p);
  return 0;
}

}  // namespace

const char* driver_valve_label(uint8_t position) {
  static constexpr const char* kLabels[] = {"I charge",      "II running", "III lap",     "IV lap+feed",
                                            "VE EP service", "V service",  "VI emergency"};
  return position < 7 ? kLabels[position] : nullptr;
}

DriverValveOutput& driver_brake_valve_step(DriverValveOutput& out, DriverValveState& state, uint8_t position,
                                           const DriverValveInputs& in, float dt) {
  float e = state.equalising, d = state.ep_demand, rate = 0;
  const float s = in.supply, p = in.pipe;
  switch (static_cast<DriverValvePosition>(position)) {
    case DriverValvePosition::charge:
      e = std::min(s, e + 0.25f * dt);
      if (e > p) rate = (e - p) / 1.8f;
      d = std::max(0.0f, d - 0.8f * dt);
      break;
    case DriverValvePosition::running:
      rate = running_rate(e, in, dt);
      d = std::max(0.0f, d - 0.5f * dt);
      break;
    case DriverValvePosition::lap:
      e = std::min(s, e);
      rate = p > e ? std::clamp(e - p, -0.5f, -0.005f) : -0.005f;  // the pipe's slow loss without feed
      break;
    case DriverValvePosition::lap_feed:
      e = std::min(s, e);
      if (p > e) {
        rate = std::max(-0.5f, e - p);
      } else {
        rate = e - p > 0.1f ? 0.05f : 0.0f;
      }
      break;
    case DriverValvePosition::ep_service:
      e = std::min(s, e);
      if (in.slow_service && !in.ep_on) e = clamp_to_supply(e - 0.03f * dt, s);
      if (p > e) rate = std::max(-0.5f, e - p);
      if (in.ep_on) d = std::min(6.0f, d + 0.5f * dt);
      break;
    case DriverValvePosition::service:
      e = clamp_to_supply(e - 0.2f * dt, s);
      rate = -0.25f;
      if (in.ep_on) d = std::min(6.0f, d + 0.5f * dt);
      break;
    case DriverValvePosition::emergency:
      e = clamp_to_supply(e - 1.44f * dt, s);
      rate = -1.2f;
      break;
    default:
      break;
  }
  state.equalising = e;
  state.ep_demand = d;
  out.rate = rate;
  out.equalising = e;
  out.emergency = position == static_cast<uint8_t>(DriverValvePosition::emergency);
  // The state keeps the demand even while -1 is reported, so a valve leaving emergency goes on
  // from the kept value.
  if (in.ep_on && !out.emergency) {
    out.ep_demand = d;
    out.flags = 3;
  } else {
    out.ep_demand = -1;
    out.flags = 1;
  }
  return out;
}

}  // namespace tarvelo::simulation
