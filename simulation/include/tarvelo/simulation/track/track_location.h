#pragma once
// A place on the track network without the network.

#include <cstdint>

namespace tarvelo::simulation {

struct TrackLocation {
  uint32_t node = 0;
  double offset = 0;    // metres from the node's start
  bool forward = true;  // facing towards the node's far end

  bool operator==(const TrackLocation&) const = default;
};

// The same place facing the other way.
inline TrackLocation turned_round(TrackLocation place) {
  place.forward = !place.forward;
  return place;
}

}  // namespace tarvelo::simulation
