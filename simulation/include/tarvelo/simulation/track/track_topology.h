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
// trailing (by one of its branches).
enum class LinkInto : uint8_t { nothing, vector_node, facing, trailing };

struct TopologyLink {
  uint32_t node = 0;    // the node the pin names
  uint32_t branch = 0;  // trailing: the branch it comes in by
  LinkInto into = LinkInto::nothing;
  bool forward = false;  // into a vector node: entered at its start
};

struct TopologyNode {
  double length = 0;
  uint32_t first_link = 0;  // its pins' links, in pin order
  uint16_t link_count = 0;
  uint8_t kind = 0;
  bool present = false;  // a node the network has (TrackNetwork::node is not null)
};

class TrackTopology {
 public:
  // Resolves every pin of the network's nodes; a junction counts only when it has a state.
  void build(const TrackNetwork& network);

  // False when a node has more pins than a record holds: walks then read the full records.
  bool complete() const { return complete_; }
  const TopologyNode* node(uint32_t index) const {
    return index < nodes_.size() && nodes_[index].present ? &nodes_[index] : nullptr;
  }
  const TopologyNode& at(uint32_t index) const { return nodes_[index]; }
  const TopologyLink& link(const TopologyNode& n, size_t pin) const { return links_[n.first_link + pin]; }

 private:
  std::vector<TopologyNode> nodes_;
  std::vector<TopologyLink> links_;
  bool complete_ = false;
};

}  // namespace tarvelo::simulation
