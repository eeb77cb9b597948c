/*
 * Sorts train events into running totals; the player flag decides whether joints, junctions and
 * the track's end count at all.
 */
#include "frame/train_step_counts.h"

namespace tarvelo::viewer {

void TrainStepCounts::count(simulation::TrainEventKind kind, bool player) {
  using K = simulation::TrainEventKind;
  switch (kind) {
    case K::rail_joint:
      joints_ += player ? 1 : 0;
      break;
    case K::node_change:
      junctions_ += player ? 1 : 0;
      break;
    case K::end_of_track:
      // Stays true once set, whatever other trains report later.
      end_of_track_ = end_of_track_ || player;
      break;
    case K::coupler_overload:
      ++coupler_breaks_;
      break;
    case K::derailed:
      ++derailments_;
      break;
  }
}

}  // namespace tarvelo::viewer
