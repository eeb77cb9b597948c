/*
 * Decides which lights of a car are lit and moves a light's brightness and state through time. A
 * light's conditions are tested against the unit's place in the consist, the mode and the
 * surroundings. The resulting on or off is the kind of goal a ramp then fades towards, step by
 * step.
 */
#include "tarvelo/simulation/trains/car_lights.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

bool passes(const formats::WagonLights& l, uint8_t unit, uint8_t mode, bool service,
            const LightEnvironment& e) {
  const bool driven = mode == 1 || mode == 4;
  if ((l.control == 1 && driven) || (l.control == 2 && !driven)) return false;
  if ((l.service == 1 && !service) || (l.service == 2 && service)) return false;
  if (l.unit != 0 && l.unit != unit) return false;
  // Darkness has to show in both values to shut out a day light, and brightness in both to shut
  // out a night light. By day at level 0.3, both kinds pass.
  if (l.time_of_day == 1 && e.night && e.light_level < 0.5f) return false;
  if (l.time_of_day == 2 && !e.night && e.light_level >= 0.5f) return false;
  if ((l.weather == 1 && e.weather != 0) || (l.weather == 2 && e.weather != 2) ||
      (l.weather == 3 && e.weather != 1))
    return false;
  const uint8_t h = service ? 1 : e.night ? 3 : e.light_level < 0.5f ? 2 : 1;
  switch (l.headlight) {
    case 1:
    case 2:
    case 3:
      return h == l.headlight;
    case 4:
      return h == 2 || h == 3;
    default:
      return true;
  }
}

}  // namespace

std::vector<bool> consist_car_values(const std::vector<formats::WagonLights>& lights, size_t unit,
                                     size_t units, uint8_t mode, bool rear_first, bool service,
                                     const LightEnvironment& env) {
  std::vector<bool> on(lights.size(), false);
  if (mode == 0 || mode == 3) return on;
  const bool first = unit == 0;
  const bool last = units > 0 && unit + 1 == units;
  const uint8_t first_code = rear_first ? 4 : 2;
  const uint8_t last_code = rear_first ? 5 : 3;
  for (size_t i = 0; i < lights.size(); ++i) {
    const formats::WagonLights& l = lights[i];
    if (l.states.empty()) continue;
    bool lit = false;
    // A lone unit is first and last at once, so a light meant for either end is lit.
    if (first) lit = passes(l, first_code, mode, service, env);
    if (last) lit = lit || passes(l, last_code, mode, service, env);
    if (!first && !last) lit = passes(l, 1, mode, service, env);
    on[i] = lit;
  }
  return on;
}

void Ramp::step(const formats::WagonLights& light, bool on, float dt) {
  const float goal = on ? 1.0f : 0.0f;
  const float fade = on ? light.fade_in : light.fade_out;
  if (fade > 0) {
    // With a fade of 2 and steps of 0.05, the level moves 0.025 a step and arrives after about 40.
    // Without a fade it jumps.
    const float by = dt / fade;
    level = level < goal ? std::min(goal, level + by) : std::max(goal, level - by);
  } else {
    level = goal;
  }
  const size_t count = light.states.size();
  // The cycle starts over once the light is fully dark, but goes on while it fades out.
  if (count < 2 || level == 0) {
    state = 0;
    time = 0;
    return;
  }
  time += dt;
  if (light.cycle > 0) {
    if (time > light.cycle) time = std::fmod(time, light.cycle);
    const float slot = light.cycle / static_cast<float>(count);
    // Equal slots: a cycle of 3 with three states is in state 2 at time 2.5. Time may equal the
    // cycle, which would give 3, hence the clamp.
    const float index = std::clamp(std::floor(time / slot), 0.0f, static_cast<float>(count - 1));
    state = static_cast<size_t>(index);
    return;
  }
  if (light.states[0].duration == 0) return;
  double sum = 0;
  for (const formats::WagonLights::State& s : light.states) sum += std::max(0.0f, s.duration);
  // Durations that add up to nothing leave nothing to cycle through.
  if (!(sum > 0)) {
    state = 0;
    time = 0;
    return;
  }
  if (time >= sum) time = static_cast<float>(std::fmod(double{time}, sum));
  double running = 0;
  // The last state stands if rounding leaves the time at the sum. Durations of 1 and 2 put time
  // 1.5 in state 1.
  state = count - 1;
  for (size_t i = 0; i < count; ++i) {
    running += std::max(0.0f, light.states[i].duration);
    if (running > time) {
      state = i;
      break;
    }
  }
}

}  // namespace tarvelo::simulation
