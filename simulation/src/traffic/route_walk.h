#pragma once
// The walk behind `transitions`, handing each vector node reached to a callback with the
// junctions crossed on the way, so the search needs no list per expansion.

#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/track_network.h"

#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace tarvelo::simulation {

template <typename Found>
class TransitionWalk {
 public:
  // `notes` is scratch space, kept by callers that walk often.
  TransitionWalk(const TrackNetwork& network, const std::map<uint32_t, uint32_t>& branches, Found& found,
                 std::vector<JunctionPass>& notes)
      : network_(network), branches_(branches), found_(found), notes_(notes) {}

  // found(node, forward, entry, passes) for every vector node beyond that end of `node`.
  void run(uint32_t node, int direction) {
    const NetworkNode* n = network_.node(node);
    if (!n || n->pins.size() < 2) return;
    walks_ = 0;
    notes_.clear();
    pin(n->pins[direction == 1 ? 1 : 0], node, true, direction == 1, 0);
  }

 private:
  static constexpr int kMaxDepth = 32;
  // Junctions wired to each other could otherwise branch 2^32 ways within the depth.
  static constexpr int kMaxPinWalks = 4096;

  // `from_vector`: the pin was left from vector node `from`, at its far end when `left_at_end`.
  void pin(const formats::TrackPin& pin, uint32_t from, bool from_vector, bool left_at_end, int depth) {
    if (depth > kMaxDepth || ++walks_ > kMaxPinWalks) return;
    const NetworkNode* n = network_.node(pin.node);
    if (!n) return;
    if (n->kind == formats::kTrackVectorNode) {
      const bool forward = pin.end == 1;
      found_(pin.node, forward, forward ? 0.0 : n->length, std::span<const JunctionPass>(notes_));
      return;
    }
    if (n->kind != formats::kTrackJunctionNode || n->pins.size() < 2) return;
    if (pin.end == 1) {
      const auto fixed = branches_.empty() ? branches_.end() : branches_.find(pin.node);
      for (uint32_t b = 0; b + 1 < n->pins.size(); ++b) {
        if (fixed != branches_.end() && fixed->second != b) continue;
        notes_.push_back({pin.node, true, b, false});
        this->pin(n->pins[b + 1], pin.node, false, false, depth + 1);
        notes_.pop_back();
      }
      return;
    }
    for (uint32_t k = 1; k < n->pins.size(); ++k) {
      const formats::TrackPin& back = n->pins[k];
      if (back.node != from) continue;
      if (from_vector && back.end != (left_at_end ? 0u : 1u)) continue;
      notes_.push_back({pin.node, false, k - 1, false});
      this->pin(n->pins[0], pin.node, false, false, depth + 1);
      notes_.pop_back();
      return;
    }
  }

  const TrackNetwork& network_;
  const std::map<uint32_t, uint32_t>& branches_;
  Found& found_;
  std::vector<JunctionPass>& notes_;
  int walks_ = 0;
};

}  // namespace tarvelo::simulation
