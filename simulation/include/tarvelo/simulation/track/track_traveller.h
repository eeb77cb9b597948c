#pragma once
// A position on the track network that moves along the track, through junctions, occupying
// and vacating them for the train that moves it.

#include "tarvelo/simulation/track/junction_state.h"
#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/plain_link_walk.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/world_pose.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelo::simulation {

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

// Three words: travellers are made for every car, bogie and look at the track.
struct TrackTraveller {
  const TrackNetwork* network = nullptr;
  double offset = 0;  // metres from the node's start
  uint32_t node = 0;
  bool forward = true;

  TrackTraveller() = default;
  // The offset is clamped to the node when it exists; a non-finite one becomes 0.
  TrackTraveller(const TrackNetwork& on, uint32_t node_index, double at, bool facing)
      : network(&on), offset(placed(on, node_index, at)), node(node_index), forward(facing) {}

  // A positive distance moves the way the traveller faces, a negative one backwards (the
  // facing is kept). The traveller stays where the move stopped. A distance that is not
  // finite moves nothing (`no_way`).
  MoveResult move(double distance, JunctionMode mode, JunctionHolder holder);
  // The move's own walk, for every move the plain walk over the links does not finish.
  void move_in_full(double distance, JunctionMode mode, JunctionHolder holder, MoveResult& result);
  // The track's pose here, turned by pi with the slope negated when facing against the node.
  WorldPose pose() const;
  // The node section under the offset; 0 when there is none.
  size_t section_index() const;

  bool operator==(const TrackTraveller&) const = default;

 private:
  // The offset a new traveller takes: worked out before it is stored, so it is stored once.
  static double placed(const TrackNetwork& on, uint32_t node_index, double at) {
    const double x = std::isfinite(at) ? at : 0.0;
    const TopologyNode* n = on.topology().node(node_index);
    return n ? std::clamp(x, 0.0, n->length) : x;
  }
};

// Inline, so that a plain move's checks fold away where the mode and distance are known.
[[gnu::always_inline]] inline MoveResult TrackTraveller::move(double distance, JunctionMode mode,
                                                              JunctionHolder holder) {
  MoveResult result;
  if (mode == JunctionMode::plain && network) {
    const bool backwards = distance < 0;
    const PlainWalk w =
        plain_walk_over_links(network->topology(), node, offset, forward != backwards,
                              backwards ? -distance : distance, result.junctions.held_slots());
    if (w.done) {
      node = w.node;
      offset = w.offset;
      forward = w.toward_end != backwards;
      // The result was made with no stop, and most moves keep it: a store the fewer.
      if (w.stop != MoveStop::none) result.stop = w.stop;
      result.moved = w.moved;
      result.junctions.hold(w.passes);
      return result;
    }
  }
  move_in_full(distance, mode, holder, result);
  return result;
}

// The same place facing the other way.
inline TrackTraveller turned_round(TrackTraveller traveller) {
  traveller.forward = !traveller.forward;
  return traveller;
}

}  // namespace tarvelo::simulation
