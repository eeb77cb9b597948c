#pragma once
// The walk from one end of a vector node through the junction nodes beyond it to the next
// vector node. Moves, the look-ahead and the block-by-block signal walk share it, each with its
// own junction test.

#include "tarvelo/simulation/track/track_network.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvelo::simulation {

enum class MoveStop : uint8_t {
  none = 0,     // the whole distance was moved, or a next node was found
  no_way = 1,   // the track gives no way on
  refused = 2,  // a junction test refused a junction
};

struct JunctionPass {
  uint32_t node = 0;
  bool facing = false;  // entered at the trunk, left by a branch
  uint32_t branch = 0;  // taken, or for a trailing pass the one it came from
  bool reserved_by_other = false;

  bool operator==(const JunctionPass&) const = default;
};

struct NodeEntry {
  uint32_t node = 0;  // a vector node
  bool forward = false;
  double offset = 0;  // 0 when forward, else the node's length
};

struct NodeStep {
  uint32_t node = 0;
  bool forward = false;
  std::vector<JunctionPass> junctions;  // every junction tested, a refusing one included
};

// From the end (at_end) or the start of vector node `node`, follows its pin through junction
// nodes to the next vector node. test(junction, facing, branch) is asked once per junction
// before it is passed; false stops the walk with `refused`.
template <typename Test>
std::optional<NodeEntry> step_through_junctions(const TrackNetwork& network, uint32_t node, bool at_end,
                                                Test&& test, MoveStop& stop) {
  const NetworkNode* from = network.node(node);
  if (!from || from->pins.size() < 2) {
    stop = MoveStop::no_way;
    return std::nullopt;
  }
  formats::TrackPin pin = from->pins[at_end ? 1 : 0];
  uint32_t previous = node;
  bool first = true;
  size_t hops = 0;
  for (;;) {
    const NetworkNode* next = network.node(pin.node);
    if (next && next->kind == formats::kTrackVectorNode) {
      const bool forward = pin.end == 1;
      return NodeEntry{pin.node, forward, forward ? 0.0 : next->length};
    }
    const JunctionState* state =
        next && next->kind == formats::kTrackJunctionNode ? network.junction(pin.node) : nullptr;
    if (!state || next->pins.size() < 2) {
      stop = MoveStop::no_way;
      return std::nullopt;
    }
    const bool facing = pin.end == 1;
    uint32_t branch = 0;
    formats::TrackPin way{};
    if (facing) {
      branch = state->branch;
      if (size_t{branch} + 1 >= next->pins.size()) {
        stop = MoveStop::no_way;
        return std::nullopt;
      }
      way = next->pins[branch + 1];
    } else {
      // On the first hop the pin must also name the end that was left: a node may be joined
      // to one junction by both its ends.
      size_t k = 1;
      for (; k < next->pins.size(); ++k) {
        const formats::TrackPin& back = next->pins[k];
        if (back.node == previous && (!first || (back.end == 1) == !at_end)) break;
      }
      if (k == next->pins.size()) {
        stop = MoveStop::no_way;
        return std::nullopt;
      }
      branch = static_cast<uint32_t>(k - 1);
      way = next->pins[0];
    }
    if (!test(pin.node, facing, branch)) {
      stop = MoveStop::refused;
      return std::nullopt;
    }
    // Bounds a cycle of junctions.
    if (++hops > network.node_count()) {
      stop = MoveStop::no_way;
      return std::nullopt;
    }
    previous = pin.node;
    first = false;
    pin = way;
  }
}

// The next vector node beyond `node` in direction `forward`, through the junctions as they are
// set: a trailing junction set against the way refuses. Every junction tested is appended to
// `junctions` when given (it is not cleared first).
std::optional<NodeStep> next_vector_node(const TrackNetwork& network, uint32_t node, bool forward,
                                         MoveStop& stop, std::vector<uint32_t>* junctions = nullptr);

}  // namespace tarvelo::simulation
