#pragma once
// The window loop's clock: the time of day the scenes see, advanced each frame.

#include <cstdint>
#include <optional>

#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

struct ClockState {
  double time_of_day = 43200.0;
  float speed = 1.0f;
  int season = 1;
  int weather = 0;
};

struct ClockStep {
  double frame_seconds = 0.0;  // the measured frame time, clamped here to 0.1 s
  bool paused = false;
  bool holds_time = false;  // the scene holds the time
  bool hold_clock = false;  // the scene's status holds the clock
  bool background = false;
  std::optional<double> server_time{};
};

// Advances the clock by speed x step, wrapped into 0..86400, and gives the scene's record.
SceneClock advance_clock(ClockState& clock, const ClockStep& step);

}  // namespace tarvelo::viewer
