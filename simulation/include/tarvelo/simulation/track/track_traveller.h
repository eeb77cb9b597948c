#pragma once
// A position on the track network that moves along the track, through junctions, occupying
// and vacating them for the train that moves it.

#include "tarvelo/simulation/track/junction_state.h"
#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/world_pose.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;

enum class JunctionMode : uint8_t {
  plain = 0,   // measures or places; changes nothing
  occupy = 1,  // a train's leading end: marks junctions occupied, trailing points follow it
  vacate = 2,  // a train's trailing end: owes clearance past facing points, releases trailing ones
};

struct MoveResult {
  MoveStop stop = MoveStop::none;
  double moved = 0;  // metres, never negative
  JunctionPasses junctions;
};

struct TrackTraveller {
  const TrackNetwork* network = nullptr;
  uint32_t node = 0;
  double offset = 0;  // metres from the node's start
  bool forward = true;

  TrackTraveller() = default;
  // The offset is clamped to the node when it exists; a non-finite one becomes 0.
  TrackTraveller(const TrackNetwork& network, uint32_t node, double offset, bool forward);

  // A positive distance moves the way the traveller faces, a negative one backwards (the
  // facing is kept). The traveller stays where the move stopped. A distance that is not
  // finite moves nothing (`no_way`).
  MoveResult move(double distance, JunctionMode mode, JunctionHolder holder);
  // The track's pose here, turned by pi with the slope negated when facing against the node.
  WorldPose pose() const;
  // The node section under the offset; 0 when there is none.
  size_t section_index() const;

  bool operator==(const TrackTraveller&) const = default;
};

// The same place facing the other way.
inline TrackTraveller turned_round(TrackTraveller traveller) {
  traveller.forward = !traveller.forward;
  return traveller;
}

}  // namespace tarvelo::simulation
