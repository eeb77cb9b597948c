/*
 * Tells whether one time of day has reached another: up to twelve hours behind counts, across
 * midnight too.
 */
#include "tarvelo/viewer/train/activity/activity_clock.h"

#include <cmath>

namespace tarvelo::viewer {

bool activity_clock_reached(double clock, double at) {
  constexpr double day = 86400;
  double since = std::fmod(clock - at + 129600.0, day);
  if (since < 0) since += day;
  return since - 43200.0 >= 0;
}

}  // namespace tarvelo::viewer
