#pragma once
// The track's links packed for walking: per node its length and where each of its pins leads,
// resolved once when the network is built. Moves and searches read these few bytes a node;
// the full node records stay for geometry, items and everything else.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;

// Where a pin leads: into a vector node, or into a junction node facing (at its trunk) or
// trailing (by one of its branches). Trailing 0 and facing 1, so a link's kind is the `facing`
// of the pass it makes.
enum class LinkInto : uint8_t { trailing = 0, facing = 1, vector_node = 2, nothing = 3 };

// Where a walk goes on once past a junction, in 32 bits: the kind in the low two bits. Above
// them a link's index (`TrackTopology::link(uint32_t)`); a vector node's way is the byte offset
// of the link it is left by within the records (`TopologyNode::leave`), so a walk finds the
// record and the link to leave by without a multiply. A node's kinds have bit 1 set, and bit 0
// names the end a walk leaves it by.
enum class WayOn : uint32_t { nothing = 0, link = 1, node_end = 2, node_start = 3 };
inline constexpr WayOn way_kind(uint32_t way) { return static_cast<WayOn>(way & 3); }
// A link's index, or the index of nothing.
inline constexpr uint32_t way_index(uint32_t way) { return way >> 2; }
// A node's record takes 128 bytes, and ways name nodes below this.
inline constexpr uint32_t kWayNodes = uint32_t{1} << 25;
inline constexpr uint32_t way_node(uint32_t way) { return way >> 7; }
// The byte offset of the node's record, and of the link it is left by.
inline constexpr uint32_t way_record(uint32_t way) { return way & ~127u; }
inline constexpr uint32_t way_leave(uint32_t way) { return way & ~7u; }
// A facing junction's branch that it does not have: no way on, and no pass either.
inline constexpr uint32_t kNoBranch = 1u << 2 | static_cast<uint32_t>(WayOn::nothing);

// What a link's `gate` names when no junction's setting decides it: open for a trailing
// junction, shut for everything a plain walk must look at more closely. Never written.
inline constexpr uint32_t kGateOpen = 0;
inline constexpr uint32_t kGateShut = 1;

// A link carries what passing the junction it leads into needs, and where the walk goes on from
// there, so a walk rarely reads the junction's record or its pins' links. Into a junction, its
// first sixteen bytes are the pass it makes by `branch`: the node, whether it faces, the branch,
// zeros.
struct TopologyLink {
  uint32_t node = 0;  // the node the pin names
  LinkInto into = LinkInto::nothing;
  bool forward = false;  // into a vector node: entered at its start
  uint8_t zeros[2] = {0, 0};
  uint32_t branch = 0;  // trailing: the branch it comes in by; facing: 0
  uint32_t no_reservation = 0;
  // Facing: the ways on by branches 0 and 1 (kNoBranch for a junction of one branch; a further
  // branch goes by the junction's links); trailing: [0] the way on by the trunk; into a vector
  // node: [0] the node entered.
  uint32_t ahead[2] = {0, 0};
  // Reads 0 when the link makes one pass, by `branch`, and leads by ahead[0] straight into a
  // vector node: a trailing junction's link (kGateOpen), or a facing one's whose first branch
  // leads there (the junction's setting). Every other link reads something else (kGateShut),
  // so one test tells a walk's usual crossing from the rest.
  const uint32_t* gate = &kGateShut;
  uint32_t branch_slot = 0;  // facing: where the topology keeps the junction's branch as set
  // Past an open gate: the byte offset of the link the node ahead[0] enters is left by
  // (`way_leave`), so a walk goes on without the way's kind.
  uint32_t leave_ahead = 0;
  // The length of the vector node ahead[0] leads into, else 0: a walk that goes on by it need
  // not read that node's record unless it goes on past it.
  double ahead_length = 0;
};

// One record a node, two cache lines. The first holds what a walk toward the node's end reads,
// the second the link a walk toward its start leaves by.
struct alignas(64) TopologyNode {
  double length = 0;
  uint32_t first_link = 0;  // a junction's pins' links, in pin order
  uint16_t link_count = 0;  // a junction's pins
  uint8_t kind = 0;
  bool present = false;  // a node the network has (TrackNetwork::node is not null)
  // A vector node's ways on from its end (pin 1) and its start (pin 0); nothing with fewer
  // than two pins.
  TopologyLink by_end;
  alignas(64) TopologyLink by_start;

  const TopologyLink& leave(bool at_end) const { return at_end ? by_end : by_start; }
};
static_assert(sizeof(TopologyNode) == 128 && offsetof(TopologyNode, by_end) + sizeof(TopologyLink) <= 64);
// A way's leave offset names the end by one bit: by_end in the first line, by_start in the second.
static_assert(offsetof(TopologyNode, by_end) < 64 && offsetof(TopologyNode, by_start) == 64);

inline constexpr uint32_t way_on(WayOn kind, uint32_t index) {
  if (kind == WayOn::node_start || kind == WayOn::node_end) {
    const bool leaves_by_end = kind == WayOn::node_start;
    return index << 7 |
           static_cast<uint32_t>(leaves_by_end ? offsetof(TopologyNode, by_end)
                                               : offsetof(TopologyNode, by_start)) |
           static_cast<uint32_t>(kind);
  }
  return index << 2 | static_cast<uint32_t>(kind);
}
static_assert(offsetof(TopologyNode, by_end) % 8 == 0 && offsetof(TopologyNode, by_start) % 8 == 0);

class TrackTopology {
 public:
  // Links point into the topology's own branches, which a move keeps and a copy would not.
  TrackTopology() = default;
  TrackTopology(const TrackTopology&) = delete;
  TrackTopology& operator=(const TrackTopology&) = delete;
  TrackTopology(TrackTopology&&) = default;
  TrackTopology& operator=(TrackTopology&&) = default;

  // Resolves every pin of the network's nodes; a junction counts only when it has a state.
  void build(const TrackNetwork& network);

  // False when a node has more pins than a record holds, or the network more nodes or links
  // than a way on can name: walks then read the full records. Lengths and presence are kept
  // for every node all the same.
  bool complete() const { return complete_; }
  const TopologyNode* node(uint32_t index) const {
    return index < node_count_ && nodes_[index].present ? &nodes_[index] : nullptr;
  }
  const TopologyNode& at(uint32_t index) const { return nodes_[index]; }
  // The records and links as arrays, for walks that step by index.
  const TopologyNode* nodes() const { return nodes_.data(); }
  const TopologyLink* links() const { return links_.data(); }
  // A junction's link by pin, or any link by its index.
  const TopologyLink& link(const TopologyNode& n, size_t pin) const { return links_[n.first_link + pin]; }
  const TopologyLink& link(uint32_t index) const { return links_[index]; }
  size_t node_count() const { return node_count_; }
  // Bounds for a walk that must end before the full walk's loop bounds could end it: node
  // ends crossed straight into a vector node, junctions passed. Together they stay within the
  // node count.
  uint32_t walk_end_bound() const { return walk_end_bound_; }
  uint32_t walk_pass_bound() const { return walk_pass_bound_; }

  // A facing link's junction's branch as set.
  uint32_t branch_as_set(const TopologyLink& facing) const { return branches_[facing.branch_slot]; }
  // Where a facing link goes on by `branch`; kNoBranch past the junction's branches.
  uint32_t facing_way(const TopologyLink& facing, uint32_t branch) const {
    if (branch < 2) return facing.ahead[branch];
    const TopologyNode& junction = nodes_[facing.node];
    // A facing link's junction has two pins at least.
    return branch < junction.link_count - 1u ? way_on(WayOn::link, junction.first_link + 1 + branch)
                                             : kNoBranch;
  }

  // The junction's branch as set, kept here for the walks: one dense array beside the links
  // rather than the branch inside each junction's state, which lies wherever its map entry
  // does. Written only by `TrackNetwork::set_branch`, so it never differs from the state's.
  void set_branch(uint32_t junction, uint32_t branch) const {
    if (junction < branch_slots_.size() && branch_slots_[junction] != kNoSlot)
      branches_[branch_slots_[junction]] = branch;
  }

 private:
  static constexpr uint32_t kNoSlot = ~uint32_t{0};
  std::vector<TopologyNode> nodes_;
  std::vector<TopologyLink> links_;
  // By node index, the place of a junction's branch in branches_ (kNoSlot for other nodes).
  std::vector<uint32_t> branch_slots_;
  // Junction states are writable through a const network, and so is their copy here.
  mutable std::vector<uint32_t> branches_;
  // nodes_.size(), kept so that a lookup reads one word
  size_t node_count_ = 0;
  bool complete_ = false;
  uint32_t walk_end_bound_ = 0;
  uint32_t walk_pass_bound_ = 0;
};

}  // namespace tarvelo::simulation
