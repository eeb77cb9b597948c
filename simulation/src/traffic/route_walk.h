#pragma once
// The walk behind `transitions`: the junction walk's pin steps, taken into every branch of each
// facing junction, handing each vector node reached to a callback with the junctions crossed on
// the way, so the search needs no list per expansion.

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

  // True when the last run stopped at its bounds before it had walked every way.
  bool cut_short() const { return cut_short_; }

  // found(node, forward, entry, passes) for every vector node beyond that end of `node`.
  void run(uint32_t node, int direction) {
    const NetworkNode* n = network_.node(node);
    if (!n || n->pins.size() < 2) return;
    walks_ = 0;
    cut_short_ = false;
    notes_.clear();
    pin(n->pins[direction == 1 ? 1 : 0], node, direction == 1 ? LeftEnd::far_end : LeftEnd::start, 0);
  }

 private:
  static constexpr int kMaxDepth = 32;
  // Junctions wired to each other could otherwise branch 2^32 ways within the depth.
  static constexpr int kMaxPinWalks = 4096;

  void pin(const formats::TrackPin& pin, uint32_t from, LeftEnd left, int depth) {
    if (depth > kMaxDepth || ++walks_ > kMaxPinWalks) {
      cut_short_ = true;
      return;
    }
    const PinLead lead = follow_pin(network_, pin, from, left);
    switch (lead.into) {
      case PinLead::Into::nothing:
        return;
      case PinLead::Into::vector_node:
        found_(lead.entry.node, lead.entry.forward, lead.entry.offset, std::span<const JunctionPass>(notes_));
        return;
      case PinLead::Into::facing: {
        const auto fixed = branches_.empty() ? branches_.end() : branches_.find(pin.node);
        for (uint32_t b = 0; b + 1 < lead.node->pins.size(); ++b) {
          if (fixed != branches_.end() && fixed->second != b) continue;
          take(pin.node, true, b, lead.way_on(b), depth);
        }
        return;
      }
      case PinLead::Into::trailing:
        take(pin.node, false, lead.branch, lead.way_on(0), depth);
        return;
    }
  }

  void take(uint32_t junction, bool facing, uint32_t branch, const formats::TrackPin& way, int depth) {
    notes_.push_back({junction, facing, branch, false});
    pin(way, junction, LeftEnd::any, depth + 1);
    notes_.pop_back();
  }

  const TrackNetwork& network_;
  const std::map<uint32_t, uint32_t>& branches_;
  Found& found_;
  std::vector<JunctionPass>& notes_;
  int walks_ = 0;
  bool cut_short_ = false;
};

}  // namespace tarvelo::simulation
