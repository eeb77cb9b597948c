/*
 * Lists the vector nodes reached first from one end of a track node, walking recursively through
 * the junctions between. Each result carries a copy of the junction passes that led to it. The
 * passes form one shared stack, so every push before a recursive call needs its pop after it. A
 * way that leads nowhere adds nothing.
 */
#include "tarvelo/simulation/route_search.h"
#include "tarvelo/simulation/track_network.h"

namespace tarvelo::simulation {
namespace {

constexpr int kMaxDepth = 32;
// Junctions wired to each other could otherwise branch 2^32 ways within the depth.
constexpr int kMaxPinWalks = 4096;

struct Walk {
  const TrackNetwork& network;
  const std::map<uint32_t, uint32_t>& branches;
  std::vector<Transition>& out;
  std::vector<JunctionPass> notes;
  int walks = 0;

  // `from_vector`: the pin was left from vector node `from`, at its far end when `left_at_end`.
  void pin(const formats::TrackPin& pin, uint32_t from, bool from_vector, bool left_at_end, int depth) {
    if (depth > kMaxDepth || ++walks > kMaxPinWalks) return;
    const NetworkNode* n = network.node(pin.node);
    if (!n) return;
    if (n->kind == formats::kTrackVectorNode) {
      // End 1 is a node's start, so entry there runs forward from offset 0; entry at the other end
      // runs back from the full length.
      const bool forward = pin.end == 1;
      out.push_back({pin.node, forward, forward ? 0.0 : n->length, notes});
      return;
    }
    if (n->kind != formats::kTrackJunctionNode || n->pins.size() < 2) return;
    if (pin.end == 1) {
      const auto fixed = branches.find(pin.node);
      for (uint32_t b = 0; b + 1 < n->pins.size(); ++b) {
        // A branch fixed by the caller leaves only that leg; a number past the last leg gives no
        // transition.
        if (fixed != branches.end() && fixed->second != b) continue;
        notes.push_back({pin.node, true, b, false});
        this->pin(n->pins[b + 1], pin.node, false, false, depth + 1);
        notes.pop_back();
      }
      return;
    }
    for (uint32_t k = 1; k < n->pins.size(); ++k) {
      const formats::TrackPin& back = n->pins[k];
      if (back.node != from) continue;
      // Both ends of one vector node can meet at this junction, so the end that was left decides
      // the leg: the far end needs a leg with end 0. The branch noted, k - 1, counts like b above.
      if (from_vector && back.end != (left_at_end ? 0u : 1u)) continue;
      notes.push_back({pin.node, false, k - 1, false});
      this->pin(n->pins[0], pin.node, false, false, depth + 1);
      notes.pop_back();
      return;
    }
  }
};

}  // namespace

void transitions(const TrackNetwork& network, uint32_t node, int direction,
                 const std::map<uint32_t, uint32_t>& branches, std::vector<Transition>& out) {
  out.clear();
  const NetworkNode* n = network.node(node);
  if (!n || n->pins.size() < 2) return;
  Walk walk{network, branches, out, {}, 0};
  walk.pin(n->pins[direction == 1 ? 1 : 0], node, true, direction == 1, 0);
}

}  // namespace tarvelo::simulation
