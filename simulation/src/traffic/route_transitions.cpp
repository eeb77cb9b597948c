/*
 * Collects into a list what TransitionWalk hands to its callback, clearing `out` first; each entry
 * copies its passes, because the span points into notes that the walk changes as it goes on.
 */
#include "route_walk.h"
#include "tarvelo/simulation/traffic/route_search.h"

namespace tarvelo::simulation {

void transitions(const TrackNetwork& network, uint32_t node, int direction,
                 const std::map<uint32_t, uint32_t>& branches, std::vector<Transition>& out) {
  out.clear();
  auto found = [&](uint32_t reached, bool forward, double entry, std::span<const JunctionPass> passes) {
    out.push_back({reached, forward, entry, std::vector<JunctionPass>(passes.begin(), passes.end())});
  };
  std::vector<JunctionPass> notes;
  TransitionWalk walk(network, branches, found, notes);
  walk.run(node, direction);
}

}  // namespace tarvelo::simulation
