#pragma once
// The walk from one end of a vector node through the junction nodes beyond it to the next
// vector node. Moves, the look-ahead and the block-by-block signal walk follow the junctions as
// set, each with its own junction test; the route search tries every branch through the same
// pin steps.

#include "tarvelo/simulation/track/junction_passes.h"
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

// Where a pin leads: into a vector node, or into a junction node facing (at its trunk) or
// trailing (by the branch whose pin names the node it was left from).
struct PinLead {
  enum class Into : uint8_t { nothing, vector_node, facing, trailing };
  Into into = Into::nothing;
  const NetworkNode* node = nullptr;
  NodeEntry entry;      // into a vector node: how it is entered
  uint32_t branch = 0;  // trailing: the branch it came in by

  // The pin a junction is left by: a facing one by `facing_branch`, a trailing one by its trunk.
  const formats::TrackPin& way_on(uint32_t facing_branch) const {
    return node->pins[into == Into::facing ? facing_branch + 1 : 0];
  }
};

// The end of the vector node that a walk's first pin leaves by; later pins are left from
// junctions (`any`).
enum class LeftEnd : uint8_t { any, start, far_end };

// Follows `pin`, left from node `from`. A trailing junction's pin back to a vector node must also
// name the end left: a node may be joined to one junction by both its ends.
inline PinLead follow_pin(const TrackNetwork& network, const formats::TrackPin& pin, uint32_t from,
                          LeftEnd left) {
  PinLead lead;
  const NetworkNode* n = network.node(pin.node);
  if (!n) return lead;
  lead.node = n;
  if (n->kind == formats::kTrackVectorNode) {
    const bool forward = pin.end == 1;
    lead.into = PinLead::Into::vector_node;
    lead.entry = NodeEntry{pin.node, forward, forward ? 0.0 : n->length};
    return lead;
  }
  if (n->kind != formats::kTrackJunctionNode || n->pins.size() < 2) return lead;
  if (pin.end == 1) {
    lead.into = PinLead::Into::facing;
    return lead;
  }
  for (size_t k = 1; k < n->pins.size(); ++k) {
    const formats::TrackPin& back = n->pins[k];
    if (back.node == from && (left == LeftEnd::any || (back.end == 1) == (left == LeftEnd::start))) {
      lead.into = PinLead::Into::trailing;
      lead.branch = static_cast<uint32_t>(k - 1);
      return lead;
    }
  }
  return lead;
}

// The walk below over the full node records, for what the packed links do not hold.
template <typename Test>
[[gnu::noinline]] std::optional<NodeEntry> step_through_junctions_in_records(const TrackNetwork& network,
                                                                             uint32_t node, bool at_end,
                                                                             Test&& test, MoveStop& stop) {
  const NetworkNode* from = network.node(node);
  if (!from || from->pins.size() < 2) {
    stop = MoveStop::no_way;
    return std::nullopt;
  }
  formats::TrackPin pin = from->pins[at_end ? 1 : 0];
  uint32_t previous = node;
  LeftEnd left = at_end ? LeftEnd::far_end : LeftEnd::start;
  size_t hops = 0;
  for (;;) {
    const PinLead lead = follow_pin(network, pin, previous, left);
    if (lead.into == PinLead::Into::vector_node) return lead.entry;
    const JunctionState* state = lead.into == PinLead::Into::nothing ? nullptr : network.junction(pin.node);
    if (!state) {
      stop = MoveStop::no_way;
      return std::nullopt;
    }
    const bool facing = lead.into == PinLead::Into::facing;
    const uint32_t branch = facing ? state->branch : lead.branch;
    if (facing && size_t{branch} + 1 >= lead.node->pins.size()) {
      stop = MoveStop::no_way;
      return std::nullopt;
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
    left = LeftEnd::any;
    pin = lead.way_on(branch);
  }
}

// From the end (at_end) or the start of vector node `node`, follows its pin through junction
// nodes to the next vector node, each facing junction as it is set. test(junction, facing,
// branch) is asked once per junction before it is passed; false stops the walk with `refused`.
// Inlined into the walks: a call per node end would spill every value a walk keeps.
template <typename Test>
[[gnu::always_inline]] inline std::optional<NodeEntry> step_through_junctions(const TrackNetwork& network,
                                                                              uint32_t node, bool at_end,
                                                                              Test&& test, MoveStop& stop) {
  const TrackTopology& topology = network.topology();
  const TopologyNode* from = topology.node(node);
  // The packed links of a vector node's ends know the end they leave by; a walk that starts
  // elsewhere resolves its first pin from the records.
  if (!topology.complete() || (from && from->kind != formats::kTrackVectorNode))
    return step_through_junctions_in_records(network, node, at_end, test, stop);
  if (!from) {
    stop = MoveStop::no_way;
    return std::nullopt;
  }
  const TopologyLink* link = &from->leave(at_end);
  size_t hops = 0;
  for (;;) {
    if (link->into == LinkInto::vector_node)
      return NodeEntry{link->node, link->forward, link->forward ? 0.0 : topology.at(link->node).length};
    if (link->into == LinkInto::nothing) {
      stop = MoveStop::no_way;
      return std::nullopt;
    }
    const bool facing = link->into == LinkInto::facing;
    const uint32_t branch = facing ? topology.branch_as_set(*link) : link->branch;
    const uint32_t way = facing ? topology.facing_way(*link, branch) : link->ahead[0];
    if (way == kNoBranch) {
      stop = MoveStop::no_way;
      return std::nullopt;
    }
    if (!test(link->node, facing, branch)) {
      stop = MoveStop::refused;
      return std::nullopt;
    }
    // Bounds a cycle of junctions.
    if (++hops > network.node_count()) {
      stop = MoveStop::no_way;
      return std::nullopt;
    }
    switch (way_kind(way)) {
      case WayOn::nothing:
        stop = MoveStop::no_way;
        return std::nullopt;
      case WayOn::node_start:
        return NodeEntry{way_node(way), true, 0.0};
      case WayOn::node_end:
        return NodeEntry{way_node(way), false, topology.at(way_node(way)).length};
      case WayOn::link:
        link = &topology.link(way_index(way));
        break;
    }
  }
}

// The next vector node beyond `node` in direction `forward`, through the junctions as they are
// set: a trailing junction set against the way refuses. Every junction tested is appended to
// `junctions` when given (it is not cleared first).
std::optional<NodeStep> next_vector_node(const TrackNetwork& network, uint32_t node, bool forward,
                                         MoveStop& stop, std::vector<uint32_t>* junctions = nullptr);

}  // namespace tarvelo::simulation
