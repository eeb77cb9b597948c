#pragma once
// What the trains' steps counted since the trains were last replaced: the joints and junctions
// the player's train passed and whether it reached the end of the track, and every train's
// broken couplers and derailments.

#include <cstdint>

#include "tarvelo/simulation/trains/train_event.h"

namespace tarvelo::viewer {

class TrainStepCounts {
 public:
  void clear() { *this = TrainStepCounts{}; }
  // One step's event of a train; `player` when it is the player's.
  void count(simulation::TrainEventKind kind, bool player);

  std::uint64_t joints() const { return joints_; }
  std::uint64_t junctions() const { return junctions_; }
  bool end_of_track() const { return end_of_track_; }
  std::uint64_t coupler_breaks() const { return coupler_breaks_; }
  std::uint64_t derailments() const { return derailments_; }

 private:
  std::uint64_t joints_ = 0;
  std::uint64_t junctions_ = 0;
  bool end_of_track_ = false;
  std::uint64_t coupler_breaks_ = 0;
  std::uint64_t derailments_ = 0;
};

}  // namespace tarvelo::viewer
