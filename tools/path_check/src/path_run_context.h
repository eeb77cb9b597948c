#pragma once
// What the path checker's set-up hands to its path runs.

#include <string>
#include <vector>

namespace tarvelo::core {
class Vfs;
}
namespace tarvelo::formats {
struct TrackPath;
}
namespace tarvelo::simulation {
class SignalSystem;
class SpeedLimits;
class TrackNetwork;
class TrafficControl;
}  // namespace tarvelo::simulation

namespace tarvelo::tools {

struct PathRunContext {
  const double& following;
  const core::Vfs& vfs;
  const std::string& consist;
  const simulation::TrackNetwork& network;
  std::string& error;
  simulation::TrafficControl& traffic;
  simulation::SignalSystem& signals;
  const double& seconds;
  const simulation::SpeedLimits& limits;
};

}  // namespace tarvelo::tools
