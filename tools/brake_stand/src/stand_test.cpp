/*
 * Drives one valve through a fixed timetable of pipe pressures in steps of 1/300 s and collects
 * the figures on the way. Each step moves the pipe towards the phase's target, lets the script or
 * the built-in model act on the shared state, advances the clock and then measures. The state
 * carries over between phases, so each one starts from what the last left behind.
 */
#include "tarvelo/tools/stand_test.h"

#include <algorithm>
#include <array>

namespace tarvelo::tools {

namespace {

// `end` is a time on the running clock, not a duration, so the entries must stay in rising order.
struct Phase {
  float end;
  float target;
  float rate;  // atm/s
  bool emergency;
};

constexpr std::array<Phase, 7> kPhases{{
    {300, 5.0f, 0.5f, false},     // charging
    {360, 4.5f, 0.25f, false},    // service step of 0.5
    {450, 5.0f, 0.25f, false},    // release after the step
    {510, 3.5f, 0.25f, false},    // full service
    {570, 5.6f, 0.5f, false},     // overcharge
    {840, 5.0f, 0.0025f, false},  // slow removal of the overcharge
    {900, 0.0f, 2.5f, true},      // emergency
}};

void measure(size_t phase, float t, const simulation::ValveState& s, float tc_max, float& lowest,
             StandResult& r) {
  switch (phase) {
    case 0:
      if (r.charge_time < 0 && s.zr >= 4.9f) r.charge_time = t;
      break;
    case 1:
      // Overwritten at each step, so the value at the end of the phase remains.
      r.step_pressure = s.tc;
      break;
    case 2:
      if (r.release_time < 0 && s.tc < 0.4f) r.release_time = double(t) - 360;
      break;
    case 3:
      r.full_pressure = s.tc;
      break;
    case 5:
      // Keeps the largest rise above the lowest pressure so far: 0.30, 0.10, 0.25 gives 0.15. A
      // cylinder that only empties gives 0.
      lowest = std::min(lowest, s.tc);
      r.softness = std::max(r.softness, double(s.tc - lowest));
      break;
    case 6:
      r.emergency_pressure = s.tc;
      if (r.emergency_time < 0 && s.tc >= 0.95f * tc_max) r.emergency_time = double(t) - 840;
      break;
    default:
      break;
  }
}

}  // namespace

StandResult run_stand_test(const simulation::ValveParams& settings, simulation::ScriptDistributor* script) {
  StandResult r;
  r.samples.reserve(902);
  const float dt = 1.0f / 300;
  float t = 0;  // a single-precision sum of dt: its drift belongs to the result
  float p_cmd = 0;
  double next_sample = 0;
  simulation::ValveState state;
  for (size_t phase = 0; phase < kPhases.size(); ++phase) {
    const Phase& ph = kPhases[phase];
    if (!(ph.end > t)) continue;
    float p_prev = p_cmd;
    float lowest = 1e9f;
    do {
      const float step = ph.rate * dt;
      // Starts from the pipe pressure the valve left, not from the last command. The min and max
      // stop the pipe at the target instead of stepping over it.
      p_cmd = ph.target > state.pipe ? std::min(ph.target, state.pipe + step)
                                     : std::max(ph.target, state.pipe - step);
      state.pipe = p_cmd;
      state.emergency = ph.emergency;
      if (script) {
        if (!simulation::run_brake_script(*script, state, settings, (p_cmd - p_prev) / dt, -1.0f, dt,
                                          r.script_error))
          return r;
      } else {
        simulation::builtin_distributor_step(state, settings, (p_cmd - p_prev) / dt, -1.0f, dt);
      }
      t += dt;
      if (t >= next_sample) {
        r.samples.push_back({t, state.pipe, state.zr, state.tc, state.ref, state.braking});
        next_sample += 1;
      }
      measure(phase, t, state, settings.tc_max, lowest, r);
      p_prev = p_cmd;
    } while (t < ph.end);
  }
  // The step's final pressure is known only after its phase, so the time is looked up in the
  // samples and is no finer than their one-second spacing.
  for (const StandSample& s : r.samples) {
    if (s.time > 300 && s.time <= 360 && s.tc >= 0.95 * r.step_pressure) {
      r.step_time = double(s.time) - 300;
      break;
    }
  }
  return r;
}

std::string format_seconds(double seconds) {
  if (seconds < 0) return "не дошло";
  return std::to_string(static_cast<long long>(seconds + 0.5)) + " с";
}

}  // namespace tarvelo::tools
