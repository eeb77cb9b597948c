/*
 * Steps from a node through the junctions in between to the next entry found by
 * step_through_junctions. Junctions met facing always pass, while one met from a branch passes
 * only if its points lie for that branch.
 */
#include "tarvelo/simulation/track/junction_walk.h"

namespace tarvelo::simulation {

std::optional<NodeStep> next_vector_node(const TrackNetwork& network, uint32_t node, bool forward,
                                         MoveStop& stop, std::vector<uint32_t>* junctions) {
  stop = MoveStop::none;
  NodeStep step;
  auto test = [&](uint32_t j, bool facing, uint32_t branch) {
    step.junctions.push_back({j, facing, branch, false});
    // Noted before the points are judged, so a junction that blocks the step is listed too.
    if (junctions) junctions->push_back(j);
    const JunctionState* state = network.junction(j);
    return facing || !state || branch == state->branch;
  };
  const auto entry = step_through_junctions(network, node, forward, test, stop);
  if (!entry) return std::nullopt;
  step.node = entry->node;
  step.forward = entry->forward;
  return step;
}

}  // namespace tarvelo::simulation
