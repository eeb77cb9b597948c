/*
 * Supplies the driver's parameters and checks them. The top speed is that of the slowest engine
 * with a positive one, else a positive route limit, else 33.
 */
#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "tarvelo/simulation/trains/train.h"

#include <cmath>

namespace tarvelo::simulation {

const CurveTable& default_traffic_table() {
  static const CurveTable table = {{6000, 75}, {5000, 55}, {3500, 45}, {2500, 38}, {2000, 32},
                                   {1500, 28}, {1000, 25}, {600, 17},  {300, 11},  {200, 7}};
  return table;
}

// The last match wins, so the table must run from the largest bound down. Radius 1200 matches 6000
// to 1500 and gives 28; from 6000 up nothing matches, and the 0 means no curve limit to the
// planner.
float curve_speed(const CurveTable& table, double radius) {
  float speed = 0;
  for (const auto& [bound, value] : table) {
    if (bound > radius) speed = value;
  }
  return speed;
}

// Returns the first problem found, or an empty string. The negated comparisons also turn away NaN;
// the last three values may be zero or negative.
std::string TrafficParams::check() const {
  if (!(max_speed > 0)) return "TrainMaxSpeed must be positive";
  if (!(acceleration > 0)) return "TrainAcceleration must be positive";
  // Infinite or undefined values would turn every demand and braking distance into NaN.
  if (!std::isfinite(max_speed)) return "TrainMaxSpeed must be finite";
  if (!std::isfinite(acceleration)) return "TrainAcceleration must be finite";
  if (!std::isfinite(deceleration)) return "TrainDeceleration must be finite";
  if (!std::isfinite(speed_factor)) return "TrainSpeedFactor must be finite";
  if (!std::isfinite(end_speed)) return "TrainEndSpeed must be finite";
  return {};
}

TrafficParams traffic_params_for(const Train& train, float route_limit) {
  TrafficParams params;
  params.curve_limits = default_traffic_table();
  params.route_limit = route_limit;
  float slowest = 0;
  for (const TrainCar& car : train.cars()) {
    if (!car.type || !car.type->engine) continue;
    const float v = car.type->engine->max_velocity;
    if (v > 0 && (slowest == 0 || v < slowest)) slowest = v;
  }
  params.max_speed = slowest > 0 ? slowest : route_limit > 0 ? route_limit : 33.0f;
  return params;
}

}  // namespace tarvelo::simulation
