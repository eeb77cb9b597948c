/*
 * Advances the scene's time of day by one frame and returns the values the frame uses. A server
 * time is taken over first, even while paused.
 */
#include "tarvelo/viewer/shell/frame/scene_clock_state.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::viewer {

SceneClock advance_clock(ClockState& clock, const ClockStep& step) {
  if (step.server_time) clock.time_of_day = *step.server_time;
  // A long stall moves the scene by 0.1 s at most.
  const float clamped = float(std::min(step.frame_seconds, 0.1));
  const float dt = (step.paused || step.holds_time || step.hold_clock) ? 0.0f : clamped;
  double t = std::fmod(clock.time_of_day + double(clock.speed) * dt, 86400.0);
  // fmod keeps the sign, so with a negative speed -10 becomes 86390.
  if (t < 0) t += 86400.0;
  clock.time_of_day = t;
  SceneClock out;
  out.seconds = std::int32_t(t);
  out.time_of_day = t;
  out.dt = dt;
  out.speed = clock.speed;
  out.season = std::uint8_t(clock.season);
  out.weather = std::uint8_t(clock.weather);
  out.background = step.background;
  return out;
}

}  // namespace tarvelo::viewer
