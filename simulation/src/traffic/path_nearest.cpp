/*
 * Finds the track nearest a point by plain search: the closest junction, or the closest place on
 * each run, sampled a metre apart. Runs with nothing within max_distance are left out, so a result
 * is matched to its run by the index it carries and not by its position.
 */
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/path_tracing.h"

namespace tarvelo::simulation {

std::optional<uint32_t> find_junction_near(const TrackNetwork& network, const formats::RoutePosition& point,
                                           double max_distance) {
  std::optional<uint32_t> best;
  double best_gap = 0;
  for (const auto& [index, state] : network.junctions()) {
    const auto pose = network.node_position(index);
    if (!pose) continue;
    const double gap = pose->distance_to(point);
    // Junctions come in index order: an equal gap later is the higher index.
    if (gap <= max_distance && (!best || gap <= best_gap)) {
      best = index;
      best_gap = gap;
    }
  }
  return best;
}

std::vector<RunPlace> nearest_on_runs(const TrackNetwork& network, const std::vector<TrackRun>& runs,
                                      const formats::RoutePosition& point, double max_distance) {
  std::vector<RunPlace> out;
  for (size_t r = 0; r < runs.size(); ++r) {
    std::optional<RunPlace> best;
    for (const TrackLeg& leg : runs[r].legs) {
      const double length = leg.length();
      const auto first = network.location_at(leg.node, leg.from);
      // No place on a leg is farther from its first point than the leg is long, so a leg starting
      // beyond this sum can be passed over without sampling.
      if (!first || first->distance_to(point) > max_distance + length + 1) continue;
      for (double s = 0;; s += 1) {
        // The last sample falls on the leg's end: a leg of 2.4 is sampled at 0, 1, 2 and 2.4.
        const double into = s < length ? s : length;
        const auto pose = network.location_at(leg.node, leg.forward ? leg.from + into : leg.from - into);
        if (pose) {
          const double gap = pose->distance_to(point);
          // An equal gap keeps the earlier place, so a joint shared by two legs counts for the
          // first.
          if (gap <= max_distance && (!best || gap < best->gap)) best = RunPlace{r, leg.start + into, gap};
        }
        if (!(s < length)) break;
      }
    }
    if (best) out.push_back(*best);
  }
  return out;
}

}  // namespace tarvelo::simulation
