/*
 * Derives usable car values from vehicle definitions, with fallbacks for missing or unusable
 * entries.
 */
#include "tarvelo/simulation/trains/car_equipment.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {

uint8_t CarType::shoe_kind(const formats::WagonDefinition& wagon) {
  if (wagon.brakes.shoe_kind != formats::BrakeShoeKind::none)
    return static_cast<uint8_t>(wagon.brakes.shoe_kind);
  return wagon.type == formats::WagonType::freight ? 2 : 1;
}

// Values above 100 are scaled by 0.001 and smaller ones by 0.0283: 800 gives 0.8 and 30 gives
// 0.849.
float main_reservoir_volume(const formats::EngineDefinition& engine) {
  const float v = engine.main_reservoir_volume;
  if (!(v > 0)) return 1.0f;
  return v > 100 ? v * 0.001f : v * 0.0283f;
}

// Negative or non-finite values give 0, while zero still gets the fallback of 1.
float charging_volume(const formats::EngineDefinition& engine) {
  const float v = engine.main_reservoir_volume;
  return v < 0 || !std::isfinite(v) ? 0.0f : main_reservoir_volume(engine);
}

float release_rate(const formats::WagonDefinition& wagon) {
  const float r = wagon.brakes.max_release_rate;
  return r > 0 && std::isfinite(r) ? r : 0.0f;
}

// An engine that lists no voltage ranges accepts whatever the line has; range bounds are
// inclusive.
bool works_on_line(const formats::EngineDefinition& engine, float supply, float voltage) {
  if (!(supply > 0)) return false;
  if (engine.line_voltages.empty()) return true;
  return std::any_of(
      engine.line_voltages.begin(), engine.line_voltages.end(),
      [&](const formats::LineVoltage& r) { return voltage >= r.values[0] && voltage <= r.values[1]; });
}

}  // namespace tarvelo::simulation
