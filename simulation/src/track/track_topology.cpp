#include "tarvelo/simulation/track/track_topology.h"

#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/track_network.h"

#include <algorithm>
#include <limits>

namespace tarvelo::simulation {
namespace {

LinkInto link_into(PinLead::Into into) {
  switch (into) {
    case PinLead::Into::vector_node:
      return LinkInto::vector_node;
    case PinLead::Into::facing:
      return LinkInto::facing;
    case PinLead::Into::trailing:
      return LinkInto::trailing;
    case PinLead::Into::nothing:
      break;
  }
  return LinkInto::nothing;
}

// Ways on name links in 30 bits (nodes in 26, `kWayNodes`).
constexpr size_t kMaxIndex = (size_t{1} << 30) - 1;
// A walk over the links that crosses more node ends than this hands over to the full walk.
constexpr size_t kWalkEnds = 64;

}  // namespace

void TrackTopology::build(const TrackNetwork& network) {
  nodes_.assign(network.node_count(), TopologyNode{});
  node_count_ = nodes_.size();
  links_.clear();
  // The junctions' branches side by side in node order, so a walk along the line finds the
  // next junction's setting in the cache line it read the last one from.
  branch_slots_.assign(network.node_count(), kNoSlot);
  branches_.clear();
  for (const auto& [index, state] : network.junctions()) {
    if (index >= branch_slots_.size()) continue;
    branch_slots_[index] = static_cast<uint32_t>(branches_.size());
    branches_.push_back(state.branch);
  }
  complete_ = network.node_count() <= kWayNodes;
  // Every junction's links are placed first, so a link into one can name where its own go on.
  for (const NetworkNode& n : network.nodes()) {
    if (!network.node(n.index)) continue;
    TopologyNode& out = nodes_[n.index];
    out.present = true;
    out.length = n.length;
    out.kind = n.kind;
    if (n.pins.size() > std::numeric_limits<uint16_t>::max()) {
      complete_ = false;
      continue;
    }
    if (n.kind != formats::kTrackJunctionNode) continue;
    out.first_link = static_cast<uint32_t>(links_.size());
    out.link_count = static_cast<uint16_t>(n.pins.size());
    links_.resize(links_.size() + n.pins.size());
  }
  if (links_.size() > kMaxIndex) complete_ = false;
  const size_t nodes = network.node_count();
  // A crossing into a junction makes a pass, so the two bounds together bound the crossings.
  walk_end_bound_ = complete_ ? static_cast<uint32_t>(std::min(kWalkEnds, nodes)) : 0;
  walk_pass_bound_ =
      complete_ ? static_cast<uint32_t>(std::min(JunctionPasses::kHeld, nodes - walk_end_bound_)) : 0;
  if (!complete_) {
    links_.clear();
    for (TopologyNode& n : nodes_) n.link_count = 0;
    return;
  }

  auto resolve = [&](const formats::TrackPin& pin, uint32_t from, LeftEnd left) {
    const PinLead lead = follow_pin(network, pin, from, left);
    TopologyLink link;
    link.node = pin.node;
    link.into = link_into(lead.into);
    link.forward = lead.entry.forward;
    if (link.into == LinkInto::vector_node) {
      link.ahead[0] = way_on(link.forward ? WayOn::node_start : WayOn::node_end, link.node);
      return link;
    }
    JunctionState* state = network.junction(link.node);
    const TopologyNode* junction = node(link.node);
    // A junction without a state gives no way on, as if the pin led nowhere.
    if (!state || !junction || junction->link_count < 2) {
      link.into = LinkInto::nothing;
      return link;
    }
    if (link.into == LinkInto::facing) {
      link.branch_slot = branch_slots_[link.node];
    } else if (link.into == LinkInto::trailing) {
      link.branch = lead.branch;
    }
    return link;
  };
  for (const NetworkNode& n : network.nodes()) {
    if (!network.node(n.index) || n.kind != formats::kTrackJunctionNode) continue;
    const TopologyNode& junction = nodes_[n.index];
    for (size_t k = 0; k < n.pins.size(); ++k)
      links_[junction.first_link + k] = resolve(n.pins[k], n.index, LeftEnd::any);
  }

  // Past a junction the walk goes by one of its pins: straight into the vector node the pin
  // leads to, or on by the pin's link.
  auto by_pin = [&](uint32_t junction, uint32_t pin) {
    const uint32_t index = nodes_[junction].first_link + pin;
    const TopologyLink& link = links_[index];
    if (link.into == LinkInto::nothing) return way_on(WayOn::nothing, 0);
    if (link.into != LinkInto::vector_node) return way_on(WayOn::link, index);
    return way_on(link.forward ? WayOn::node_start : WayOn::node_end, link.node);
  };
  auto look_ahead = [&](TopologyLink& link) {
    if (link.into == LinkInto::facing) {
      const uint32_t branches = nodes_[link.node].link_count - 1u;
      for (uint32_t b = 0; b < 2; ++b) link.ahead[b] = b < branches ? by_pin(link.node, b + 1) : kNoBranch;
    } else if (link.into == LinkInto::trailing) {
      link.ahead[0] = by_pin(link.node, 0);
    }
  };
  for (TopologyLink& link : links_) look_ahead(link);
  for (const NetworkNode& n : network.nodes()) {
    if (!network.node(n.index) || n.kind != formats::kTrackVectorNode || n.pins.size() < 2) continue;
    // A vector node's two pins start a walk, which must come back into a trailing junction by
    // the end it left.
    TopologyNode& out = nodes_[n.index];
    out.by_start = resolve(n.pins[0], n.index, LeftEnd::start);
    out.by_end = resolve(n.pins[1], n.index, LeftEnd::far_end);
    look_ahead(out.by_start);
    look_ahead(out.by_end);
  }
  // Once every link knows its way on, each carries the length of the node it leads into.
  // A link whose usual crossing ends in a vector node opens its gate for a plain walk.
  auto length_ahead = [&](TopologyLink& link) {
    if (!(link.ahead[0] & 2)) return;
    link.ahead_length = nodes_[way_node(link.ahead[0])].length;
    link.leave_ahead = way_leave(link.ahead[0]);
    if (link.into == LinkInto::facing)
      link.gate = &branches_[link.branch_slot];
    else if (link.into == LinkInto::trailing)
      link.gate = &kGateOpen;
  };
  for (TopologyLink& link : links_) length_ahead(link);
  for (TopologyNode& n : nodes_) {
    length_ahead(n.by_start);
    length_ahead(n.by_end);
  }
}

}  // namespace tarvelo::simulation
