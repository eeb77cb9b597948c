#pragma once
// Every vector node end's transitions, walked once for the whole network and kept in flat
// arrays: route searches read a node's ways on from a few bytes instead of walking its pins
// through the full node records at every expansion.

#include "tarvelo/simulation/track/junction_passes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;

struct TableTransition {
  uint32_t node = 0;  // the vector node reached
  bool forward = true;
  uint32_t off_main = 0;  // facing junctions passed off their main branch
  double entry = 0;       // 0 when entered at its start, its length when entered at its far end
  double length = 0;      // of the node reached
  uint32_t first_pass = 0;
  uint32_t pass_count = 0;
};

class TransitionTable {
 public:
  explicit TransitionTable(const TrackNetwork& network);

  // The transitions off the far end (direction 1) or the start (0) of `node`, as `transitions`
  // finds them with no branch pinned. False when the table cannot stand for that walk (not a
  // vector node, or a walk its bounds cut short, which pinned branches might not cut): walk it.
  bool from(uint32_t node, int direction, std::span<const TableTransition>& out) const {
    const size_t slot = size_t{node} * 2 + (direction == 1 ? 1 : 0);
    if (slot + 1 >= first_.size() || !whole_[slot]) return false;
    out = {transitions_.data() + first_[slot], transitions_.data() + first_[slot + 1]};
    return true;
  }
  std::span<const JunctionPass> passes(const TableTransition& t) const {
    return passes(t.first_pass, t.pass_count);
  }
  std::span<const JunctionPass> passes(size_t first, size_t count) const {
    return {passes_.data() + first, count};
  }

 private:
  std::vector<uint32_t> first_;  // per node end, its first transition; one past the last at the end
  std::vector<uint8_t> whole_;
  std::vector<TableTransition> transitions_;
  std::vector<JunctionPass> passes_;
};

}  // namespace tarvelo::simulation
