#pragma once
// The ends of a train on the track, each facing its direction of travel; the leading end is the
// front, or the rear turned around when the train runs rear first. Empty when off the track.

#include "tarvelo/simulation/track/track_traveller.h"

#include <optional>

namespace tarvelo::simulation {

struct TrainEnds {
  std::optional<TrackTraveller> leading_end;
  std::optional<TrackTraveller> front;
  std::optional<TrackTraveller> rear;
};

}  // namespace tarvelo::simulation
