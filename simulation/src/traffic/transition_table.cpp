/*
 * Walks the network once from both directions of each track vector node and stores the transitions
 * found in flat arrays. A slot is twice the node plus the direction, so node 3 in direction 1 is
 * slot 7. Its transitions run from its entry in `first_` up to the next slot's, which is why
 * skipped nodes get an entry too and one more closes the table.
 */
#include "tarvelo/simulation/traffic/transition_table.h"

#include "route_walk.h"
#include "tarvelo/simulation/track/track_network.h"

#include <map>

namespace tarvelo::simulation {

TransitionTable::TransitionTable(const TrackNetwork& network) {
  const size_t ends = network.node_count() * 2;
  first_.assign(ends + 1, 0);
  whole_.assign(ends, 0);
  const std::map<uint32_t, uint32_t> none;
  std::vector<JunctionPass> notes;
  auto found = [&](uint32_t reached, bool forward, double entry, std::span<const JunctionPass> passes) {
    // The pass offset is taken before the passes are appended below, so it points at this
    // transition's first one.
    TableTransition t{reached,
                      forward,
                      0,
                      entry,
                      network.node(reached)->length,
                      static_cast<uint32_t>(passes_.size()),
                      static_cast<uint32_t>(passes.size())};
    for (const JunctionPass& pass : passes) {
      if (!pass.facing) continue;
      const JunctionState* j = network.junction(pass.node);
      if (j && pass.branch != j->main_branch) ++t.off_main;
    }
    transitions_.push_back(t);
    for (const JunctionPass& pass : passes) passes_.push_back(pass);
  };
  TransitionWalk walk(network, none, found, notes);
  for (size_t slot = 0; slot < ends; ++slot) {
    first_[slot] = static_cast<uint32_t>(transitions_.size());
    const auto node = static_cast<uint32_t>(slot / 2);
    const NetworkNode* n = network.node(node);
    if (!n || n->kind != formats::kTrackVectorNode) continue;
    walk.run(node, static_cast<int>(slot % 2));
    whole_[slot] = walk.cut_short() ? 0 : 1;
  }
  first_[ends] = static_cast<uint32_t>(transitions_.size());
}

}  // namespace tarvelo::simulation
