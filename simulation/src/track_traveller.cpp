/*
 * Moves a place on the track network by a signed distance and reads the pose and section found
 * there. A move uses up the room left in a node, then steps through the junctions into the next
 * one, while MoveTest marks and records those passed. The traveller is updated as it goes, so a
 * move cut short leaves it where it stopped, with moved holding the distance covered.
 */
#include "tarvelo/simulation/track_traveller.h"

#include "tarvelo/simulation/track_network.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo::simulation {
namespace {

// Marks a junction as the mode asks and records the pass; a move never refuses.
struct MoveTest {
  const TrackNetwork& network;
  JunctionMode mode;
  JunctionHolder holder;
  std::vector<JunctionPass>& passes;

  bool operator()(uint32_t j, bool facing, uint32_t branch) const {
    JunctionState* state = network.junction(j);
    if (!state) {
      passes.push_back({j, facing, branch, false});
      return true;
    }
    bool reserved_by_other = false;
    if (mode == JunctionMode::occupy) {
      // Only the front request counts. A junction requested first by another holder is occupied
      // all the same, and the pass carries the flag.
      reserved_by_other = !state->requests.empty() && state->requests.front().holder != holder;
      network.occupy_junction(j, holder);
      // A train trailing through points sets them.
      if (!facing) state->branch = branch;
    } else if (mode == JunctionMode::vacate) {
      // A facing pass does not release the junction here but notes the shape's clearance for the
      // holder, or 0 without a shape; a trailing pass releases it at once.
      if (facing) {
        const formats::TrackShape* shape = network.node(j)->shape;
        state->clearance[holder] = shape ? double{shape->clearance} : 0.0;
      } else {
        network.release_junction(j, holder);
      }
    }
    passes.push_back({j, facing, branch, reserved_by_other});
    return true;
  }
};

}  // namespace

TrackTraveller::TrackTraveller(const TrackNetwork& net, uint32_t node_index, double at, bool facing)
    : network(&net), node(node_index), offset(std::isfinite(at) ? at : 0.0), forward(facing) {
  if (const NetworkNode* n = net.node(node_index)) offset = std::clamp(offset, 0.0, n->length);
}

MoveResult TrackTraveller::move(double distance, JunctionMode mode, JunctionHolder holder) {
  MoveResult result;
  if (!std::isfinite(distance) || !network) {
    result.stop = MoveStop::no_way;
    return result;
  }
  if (distance == 0) return result;
  const bool backwards = distance < 0;
  // Backing does not turn the traveller: facing forward with distance -5 it heads for the node's
  // start, and the same comparison after each crossing gives its facing back from the direction of
  // travel.
  bool toward_end = forward != backwards;
  double remaining = std::fabs(distance);
  const size_t nodes = network->node_count();
  size_t zero_crossings = 0;
  size_t crossings = 0;
  MoveTest test{*network, mode, holder, result.junctions};
  for (;;) {
    const NetworkNode* n = network->node(node);
    if (!n) {
      result.stop = MoveStop::no_way;
      return result;
    }
    // Written as a negation so that a NaN offset also becomes 0.
    if (!(offset >= 0)) offset = 0;
    if (offset > n->length) offset = n->length;
    const double room = toward_end ? n->length - offset : offset;
    // Room that is just enough ends the move at the node's end, before the junction there is
    // tested or marked: from 90 in a node of 100, a move of 10 stops at 100.
    if (room >= remaining) {
      offset += toward_end ? remaining : -remaining;
      result.moved += remaining;
      return result;
    }
    offset = toward_end ? n->length : 0.0;
    result.moved += room;
    zero_crossings = room > 0 ? 0 : zero_crossings + 1;
    // A move that has crossed more node ends than the network has node ends has gone round a
    // loop at least once; ending it keeps a huge distance from running for ever.
    if (zero_crossings > nodes || ++crossings > 2 * nodes) {
      result.stop = MoveStop::no_way;
      return result;
    }
    MoveStop stop = MoveStop::none;
    const auto entry = step_through_junctions(*network, node, toward_end, test, stop);
    if (!entry) {
      result.stop = stop;
      return result;
    }
    node = entry->node;
    offset = entry->offset;
    toward_end = entry->forward;
    forward = toward_end != backwards;
    remaining -= room;
  }
}

WorldPose TrackTraveller::pose() const {
  const auto found = network ? network->location_at(node, offset) : std::nullopt;
  WorldPose pose = found ? *found : WorldPose{};
  if (!forward) {
    // Seen the other way, the heading is half a turn round and a climb becomes a descent.
    pose.heading += std::numbers::pi_v<float>;
    pose.slope = -pose.slope;
  }
  return pose;
}

size_t TrackTraveller::section_index() const {
  const NetworkNode* n = network ? network->node(node) : nullptr;
  if (!n) return 0;
  // Needs the sections sorted by start. The one before the first that starts beyond the offset is
  // the answer: with starts 0, 50 and 120, offset 50 gives section 1.
  const auto after = std::upper_bound(n->sections.begin(), n->sections.end(), offset,
                                      [](double value, const NodeSection& s) { return value < s.start; });
  const auto found = static_cast<size_t>(after - n->sections.begin());
  return found == 0 ? 0 : found - 1;
}

}  // namespace tarvelo::simulation
