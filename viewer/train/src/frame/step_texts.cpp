#include "tarvelo/viewer/train/frame/step_texts.h"

#include <cmath>
#include <limits>

#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {

std::string collision_text(double force) {
  constexpr double kMost = std::numeric_limits<std::int32_t>::max();
  double kilo = std::isnan(force) ? 0.0 : std::trunc(force / 1000.0);
  if (kilo > kMost) kilo = kMost;
  if (kilo < -kMost) kilo = -kMost;
  return "collision: " + std::to_string(static_cast<std::int32_t>(kilo)) + " kN, over DerailBufferForce";
}

std::string derailment_text(std::uint32_t car, bool first_unit, bool network_game) {
  if (!first_unit) return trf("derailed: car %u of a cut", car);
  if (network_game)
    return trf(
        "derailed: car %u; the dispatcher puts the train back (removes it from the world and places it "
        "again)",
        car);
  return trf("derailed: car %u; C or \"Put on the path start\" puts the train back", car);
}

}  // namespace tarvelo::viewer
