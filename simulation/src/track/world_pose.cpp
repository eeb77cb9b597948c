/*
 * Measures the straight distance from a pose to a route position across tiles 2048 wide, and the
 * smaller turn between two headings.
 */
#include "tarvelo/simulation/track/world_pose.h"

#include <cmath>
#include <numbers>

namespace tarvelo::simulation {

double WorldPose::distance_to(const formats::RoutePosition& p) const {
  const double dx = (p.x - x) + (static_cast<double>(p.tile_x) - static_cast<double>(tile_x)) * 2048.0;
  const double dy = p.y - y;
  const double dz = (static_cast<double>(p.tile_z) - static_cast<double>(tile_z)) * 2048.0 + (p.z - z);
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double angle_between(float a, float b) {
  constexpr double two_pi = 2.0 * std::numbers::pi;
  const double c = std::fmod(std::fabs(double{a} - double{b}), two_pi);
  // The shorter way round is taken: 0.1 and 6.2 differ by 6.1, which becomes about 0.18.
  return c > std::numbers::pi ? two_pi - c : c;
}

}  // namespace tarvelo::simulation
