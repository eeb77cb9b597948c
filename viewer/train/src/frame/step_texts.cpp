/*
 * Words the step's messages about collisions and derailments. Both derailment functions take their
 * format from one choice, so the window and the log tell the same case; the window's text passes
 * through trf, while the log line prints the format as it stands.
 */
#include "tarvelo/viewer/train/frame/step_texts.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

std::string collision_text(double force) {
  constexpr double kMost = std::numeric_limits<std::int32_t>::max();
  // Whole kilonewtons, cut toward zero: 1999 N shows as 1 kN. NaN and huge forces are dealt with
  // before the cast, which is undefined for values outside the integer's range.
  double kilo = std::isnan(force) ? 0.0 : std::trunc(force / 1000.0);
  if (kilo > kMost) kilo = kMost;
  if (kilo < -kMost) kilo = -kMost;
  return "collision: " + std::to_string(static_cast<std::int32_t>(kilo)) + " kN, over DerailBufferForce";
}

const char* derailment_format(bool first_unit, bool network_game) {
  if (!first_unit) return "derailed: car %u of a cut";
  if (network_game)
    return "derailed: car %u; the dispatcher puts the train back (removes it from the world and places it "
           "again)";
  return "derailed: car %u; C or \"Put on the path start\" puts the train back";
}

std::string derailment_text(std::uint32_t car, bool first_unit, bool network_game) {
  return trf(derailment_format(first_unit, network_game), car);
}

std::string derailment_log_line(std::uint32_t car, bool first_unit, bool network_game) {
  char line[256];
  std::snprintf(line, sizeof line, derailment_format(first_unit, network_game), car);
  return line;
}

}  // namespace tarvelo::viewer
