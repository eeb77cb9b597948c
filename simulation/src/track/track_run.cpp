/*
 * Converts both ways between a distance along a run and a place on a node by searching the run's
 * legs. Both directions rely on a leg's start being the run distance where it begins, and on
 * forward telling whether offsets rise or fall along it.
 */
#include "tarvelo/simulation/track/track_run.h"

#include <algorithm>

namespace tarvelo::simulation {

std::optional<TrackLocation> TrackRun::location_at(double distance) const {
  if (legs.empty()) return std::nullopt;
  const double x = std::clamp(distance, 0.0, length());
  const TrackLeg* leg = &legs.back();
  for (const TrackLeg& l : legs) {
    // The first leg whose end reaches x is taken, so with legs of 0 to 100 and 100 to 150, x = 100
    // gives the end of the first.
    if (!(l.start + l.length() < x - 1e-9)) {
      leg = &l;
      break;
    }
  }
  const double into = std::min(leg->length(), std::max(0.0, x - leg->start));
  return TrackLocation{leg->node, leg->forward ? leg->from + into : leg->from - into, leg->forward};
}

std::optional<double> TrackRun::find_leg(uint32_t node, double offset, size_t hint, size_t* leg_index) const {
  const size_t n = legs.size();
  if (n == 0) return std::nullopt;
  hint = hint < n ? hint : 0;
  // From the hint round to it, wrapped without a division per leg: the rear end searches from
  // the front's leg every tick.
  for (size_t k = 0, i = hint; k < n; ++k, i = i + 1 == n ? 0 : i + 1) {
    const TrackLeg& l = legs[i];
    if (l.node != node) continue;
    const double lo = std::min(l.from, l.to), hi = std::max(l.from, l.to);
    // Half a metre of slack lets in an offset just past the leg, and the clamp below pulls it
    // back: 50.3 on a leg from 10 to 50 gives start + 40.
    if (offset < lo - 0.5 || offset > hi + 0.5) continue;
    const double into = l.forward ? offset - l.from : l.from - offset;
    if (leg_index) *leg_index = i;
    return l.start + std::clamp(into, 0.0, l.length());
  }
  return std::nullopt;
}

}  // namespace tarvelo::simulation
