#pragma once
// Shortest ways over the network between two places, through junctions set as the search
// chooses: the search behind path tracing, the track control's routing and the server.

#include "tarvelo/simulation/track/track_run.h"

#include <cstdint>
#include <map>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;

struct Transition {
  uint32_t node = 0;  // the vector node reached
  bool forward = true;
  double entry = 0;  // 0 when entered at its start, its length when entered at its far end
  std::vector<JunctionPass> passes;
};

// The vector nodes reachable from the far end (direction 1) or the start (0) of `node`;
// `branches` pins the branch of the junctions it names. `out` is cleared first.
void transitions(const TrackNetwork& network, uint32_t node, int direction,
                 const std::map<uint32_t, uint32_t>& branches, std::vector<Transition>& out);

// The cheapest way from `from` to the target, in metres plus 100 per facing junction taken off
// its main branch; only ways crossing the target's junctions to pass, in order, count.
RouteResult search_route(const TrackNetwork& network, const TrackLocation& from, uint32_t target_node,
                         double target_offset, const PathPoint& target);

}  // namespace tarvelo::simulation
