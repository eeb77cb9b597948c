#pragma once
// The path checker's driver: what lies ahead on a train's path turned into a target, and the
// target into the driver's handles, as a careful driver who knows the way would set them.

#include <cstdint>
#include <limits>
#include <memory>
#include <span>

namespace tarvelo::simulation {
struct DriverHandles;
class SignalSystem;
class SpeedLimits;
class TrafficControl;
class Train;
enum class TrainCategory : uint8_t;
}  // namespace tarvelo::simulation

namespace tarvelo::tools {

struct PathTarget {
  double stop_distance = std::numeric_limits<double>::infinity();  // to where the train must stand
  float limit_now = -1;                                            // m/s, curves under the train included
  float target_speed = -1;
  double target_distance = 0;
  int32_t direction = 1;  // -1 when the train runs backward along its run
  bool hold = false;
  // How far short of that point the train stands: 8 m before a signal or the end of its way, 10 m
  // behind a train, 1 m before the end point of its path, where it is meant to stand.
  double stop_margin = 8;
};

// 0.85 sqrt(ratio R) with the smallest DerailRailForce / mass of the train's cars; infinite when
// no car gives a ratio or the radius is not positive.
double curve_speed_limit(const simulation::Train& train, double radius);

// `wait` is the path train's countdown at a station stop, -1 while none is waited out. `trains` are
// the other trains on the network; the nearest one ahead is a point to stand behind.
PathTarget plan_path_target(const simulation::Train& train, simulation::TrafficControl& traffic,
                            const simulation::SignalSystem* signals, const simulation::SpeedLimits& limits,
                            simulation::TrainCategory category, float& wait,
                            std::span<simulation::Train* const> trains = {});

struct PathDriver {
  std::shared_ptr<simulation::DriverHandles> handles;  // empty without a locomotive
  float aimed_speed = 0;
  float timer = 0;
  float brake_target = 5.0f;
  bool standing = true;

  void step(double dt, const simulation::Train& train, const PathTarget& target);
};

}  // namespace tarvelo::tools
