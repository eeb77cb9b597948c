/*
 * Finds the signal object closest to a route position and forces or releases its heads, and turns
 * an activity's time limit into a comparable number. The search returns an index into the signal
 * list, which the setter uses at once on the same list.
 */
#include "tarvelo/viewer/scene_activity_world.h"

#include <cmath>
#include <limits>

namespace tarvelo::viewer {

std::optional<std::size_t> nearest_signal_object(const std::vector<simulation::SignalObject>& signals,
                                                 const formats::RoutePosition& location) {
  std::optional<std::size_t> best;
  // Starting at 10 makes this the search radius: a signal at exactly 10 is rejected, and on a tie
  // the earlier one stays.
  double best_distance = 10.0;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    const formats::WorldObjectPlacement& p = signals[i].placement;
    // Tiles are 2048 wide, so neighbours across a border measure correctly: one tile on, p.x -1020
    // and location.x 1023 give 2048 - 1020 - 1023 = 5.
    const double dx = double(p.tile_x - location.tile_x) * 2048.0 + p.x - location.x;
    const double dz = double(p.tile_z - location.tile_z) * 2048.0 + p.z - location.z;
    const double d = std::hypot(dx, dz);
    if (d < best_distance) {
      best_distance = d;
      best = i;
    }
  }
  return best;
}

bool set_signal_near(simulation::SignalSystem* signals, const formats::RoutePosition& location,
                     const SignalHeadSetting& setting) {
  if (!signals) return false;
  const std::optional<std::size_t> nearest = nearest_signal_object(signals->signals, location);
  if (!nearest) return false;
  for (const std::uint32_t head : signals->signals[*nearest].heads) {
    if (setting.set)
      signals->force_state(head, setting.state);
    else
      signals->release_signal(head);
  }
  return true;
}

double activity_time_limit(double limit) {
  // Zero or a negative limit means no limit, and infinity is never exceeded by an elapsed time.
  return limit > 0.0 ? limit : std::numeric_limits<double>::infinity();
}

}  // namespace tarvelo::viewer
