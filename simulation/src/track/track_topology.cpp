#include "tarvelo/simulation/track/track_topology.h"

#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/track_network.h"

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

}  // namespace

void TrackTopology::build(const TrackNetwork& network) {
  nodes_.assign(network.node_count(), TopologyNode{});
  links_.clear();
  complete_ = true;
  for (const NetworkNode& n : network.nodes()) {
    if (!network.node(n.index)) continue;
    if (n.pins.size() > std::numeric_limits<uint16_t>::max()) {
      complete_ = false;
      continue;
    }
    TopologyNode& out = nodes_[n.index];
    out.present = true;
    out.length = n.length;
    out.kind = n.kind;
    out.first_link = static_cast<uint32_t>(links_.size());
    out.link_count = static_cast<uint16_t>(n.pins.size());
    // A vector node's two pins start a walk, which must come back into a trailing junction by
    // the end it left; a junction's pins are followed on from the junction itself.
    const bool vector = n.kind == formats::kTrackVectorNode;
    for (size_t k = 0; k < n.pins.size(); ++k) {
      const LeftEnd left = !vector || k > 1 ? LeftEnd::any : k == 0 ? LeftEnd::start : LeftEnd::far_end;
      const PinLead lead = follow_pin(network, n.pins[k], n.index, left);
      TopologyLink link;
      link.node = n.pins[k].node;
      link.into = link_into(lead.into);
      // A junction without a state gives no way on, as if the pin led nowhere.
      if (link.into != LinkInto::vector_node && !network.junction(link.node)) link.into = LinkInto::nothing;
      link.forward = lead.entry.forward;
      link.branch = lead.branch;
      links_.push_back(link);
    }
  }
}

}  // namespace tarvelo::simulation
