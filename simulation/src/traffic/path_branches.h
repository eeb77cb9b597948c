#pragma once
// Which branch of a junction a path point after it settles, shared by reading and writing paths.

#include "tarvelo/simulation/track/track_network.h"

#include <cstdint>
#include <optional>

namespace tarvelo::simulation {

// The branch whose vector node is `vector_node`, or links to `next_junction`; the last fitting
// branch counts.
inline std::optional<uint32_t> branch_leading_to(const TrackNetwork& network, uint32_t junction,
                                                 std::optional<uint32_t> vector_node,
                                                 std::optional<uint32_t> next_junction) {
  const NetworkNode* j = network.node(junction);
  std::optional<uint32_t> found;
  for (uint32_t b = 0; j && b + 1 < j->pins.size(); ++b) {
    const NetworkNode* v = network.node(j->pins[b + 1].node);
    if (!v || v->kind != formats::kTrackVectorNode) continue;
    if (vector_node && v->index == *vector_node) found = b;
    if (!next_junction) continue;
    for (const formats::TrackPin& pin : v->pins) {
      if (pin.node == *next_junction) found = b;
    }
  }
  return found;
}

}  // namespace tarvelo::simulation
