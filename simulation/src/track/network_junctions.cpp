// Junctions and signal heads as the server sets them.
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tarvelo::simulation {
namespace {

// On the wire a junction counts from 0, a node index from 1.
const NetworkNode* junction_node(const TrackNetwork& network, uint32_t number) {
  // Adding 1 to the largest number would wrap to 0, so it is turned away first.
  if (number == UINT32_MAX) return nullptr;
  const NetworkNode* n = network.node(number + 1);
  return n && n->kind == formats::kTrackJunctionNode && network.junction(number + 1) ? n : nullptr;
}

// Peer values are checked as floats before they are truncated: a value whose integer part does
// not fit leaves that part of the state unforced.
SignalOverride head_override(const net::SignalHeadRecord& record) {
  SignalOverride o;
  const float aspect = record.values[0], draw = record.values[1], speed = record.values[4];
  // The cast cuts toward zero, so -0.5 becomes aspect 0 and 7.9 becomes 7. NaN fails both
  // comparisons and leaves the aspect unforced.
  if (aspect > -1.0f && aspect < 8.0f) {
    o.aspect = static_cast<uint8_t>(static_cast<int>(aspect));
    o.has_aspect = true;
  }
  // The bounds are powers of two that a float holds exactly; anything strictly between them fits
  // an int32_t after truncation.
  if (draw > -2147483648.0f && draw < 2147483648.0f) {
    o.draw_state = static_cast<int32_t>(draw);
    o.has_draw_state = true;
  }
  if (std::isfinite(speed)) {
    o.speed = speed;
    o.has_speed = true;
  }
  return o;
}

}  // namespace

// Applies the records one by one through set_junction without a holder, so points that are
// occupied or requested stay put. A bad record only adds a message and the rest still go through.
EditReport apply_junctions(const TrackNetwork& network, std::span<const net::JunctionRecord> records) {
  EditReport report;
  for (const net::JunctionRecord& r : records) {
    // Widened to 64 bits so that the message for the largest wire number shows 4294967296 instead
    // of a wrapped 0.
    const uint64_t index = uint64_t{r.node} + 1;
    const NetworkNode* n = junction_node(network, r.node);
    if (!n) {
      report.messages.push_back("junction index " + std::to_string(r.node) + ": node " +
                                std::to_string(index) + " is no junction");
    } else if (r.branch >= n->branch_count()) {
      report.messages.push_back("junction " + std::to_string(index) + ": no branch " +
                                std::to_string(r.branch));
    } else if (network.set_junction(n->index, r.branch, kNoHolder)) {
      ++report.applied;
    } else {
      // Node and branch were checked above, so a refusal here can only mean occupation or a
      // waiting request.
      report.messages.push_back("junction " + std::to_string(index) + " would not move (occupied or held)");
    }
  }
  return report;
}

bool apply_junction_setting(const TrackNetwork& network, const net::JunctionRecord& record) {
  const NetworkNode* n = junction_node(network, record.node);
  if (!n || record.branch >= n->branch_count()) return false;
  // Unlike apply_junctions, a refusal does not stand: the branch is set directly, past occupants
  // and requests, which both stay recorded. The range check above matters because set_branch has
  // none.
  if (!network.set_junction(n->index, record.branch, kNoHolder)) network.set_branch(n->index, record.branch);
  return true;
}

// Builds pairs of track item and head number, sorted so that heads sharing an item lie side by
// side. apply_signal_head relies on this order for its binary search.
std::vector<std::pair<uint32_t, uint32_t>> signal_item_index(const SignalSystem& signals) {
  std::vector<std::pair<uint32_t, uint32_t>> index;
  index.reserve(signals.heads.size());
  for (size_t i = 0; i < signals.heads.size(); ++i)
    index.emplace_back(signals.heads[i].track_item, static_cast<uint32_t>(i));
  std::sort(index.begin(), index.end());
  return index;
}

EditReport apply_signal_heads(SignalSystem& signals, std::span<const net::SignalHeadRecord> records) {
  std::unordered_map<uint32_t, std::vector<uint32_t>> by_item;
  for (size_t i = 0; i < signals.heads.size(); ++i)
    by_item[signals.heads[i].track_item].push_back(static_cast<uint32_t>(i));
  EditReport report;
  for (const net::SignalHeadRecord& r : records) {
    const auto heads = by_item.find(r.signal_item);
    if (heads == by_item.end()) {
      report.messages.push_back("signal item " + std::to_string(r.signal_item) + ": no head");
      continue;
    }
    const SignalOverride o = head_override(r);
    // One item may carry several heads and all of them get the same override, yet the record
    // counts once as applied.
    for (const uint32_t head : heads->second) signals.force_state(head, o);
    ++report.applied;
  }
  return report;
}

bool apply_signal_head(std::span<const std::pair<uint32_t, uint32_t>> index, SignalSystem& signals,
                       const net::SignalHeadRecord& record) {
  // Head number 0 makes this the smallest possible pair for the item, so the search lands on its
  // first head.
  auto at =
      std::lower_bound(index.begin(), index.end(), std::pair<uint32_t, uint32_t>{record.signal_item, 0});
  if (at == index.end() || at->first != record.signal_item) return false;
  const SignalOverride o = head_override(record);
  // Head numbers are checked against the current list, so an index made when there were more heads
  // does not reach past the end.
  for (; at != index.end() && at->first == record.signal_item; ++at)
    if (at->second < signals.heads.size()) signals.force_state(at->second, o);
  return true;
}

}  // namespace tarvelo::simulation
