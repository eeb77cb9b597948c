#include "tarvelo/simulation/track/track_traveller.h"

#include "tarvelo/simulation/track/track_network.h"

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
    // Most moves pass a few junctions: one allocation for them, not one per doubling.
    if (passes.empty()) passes.reserve(4);
    JunctionState* state = network.junction(j);
    if (!state) {
      passes.push_back({j, facing, branch, false});
      return true;
    }
    bool reserved_by_other = false;
    if (mode == JunctionMode::occupy) {
      reserved_by_other = !state->requests.empty() && state->requests.front().holder != holder;
      network.occupy_junction(j, holder);
      // A train trailing through points sets them.
      if (!facing) state->branch = branch;
    } else if (mode == JunctionMode::vacate) {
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
  // The walk runs on locals and writes the traveller back once: members written through
  // `this` would be stored at every node.
  const bool backwards = distance < 0;
  uint32_t at = node;
  double x = offset;
  bool toward_end = forward != backwards;
  double remaining = std::fabs(distance);
  double moved = 0;
  const size_t nodes = network->node_count();
  size_t zero_crossings = 0;
  size_t crossings = 0;
  MoveTest test{*network, mode, holder, result.junctions};
  MoveStop stop = MoveStop::none;
  for (;;) {
    const NetworkNode* n = network->node(at);
    if (!n) {
      stop = MoveStop::no_way;
      break;
    }
    if (!(x >= 0)) x = 0;
    if (x > n->length) x = n->length;
    const double room = toward_end ? n->length - x : x;
    if (room >= remaining) {
      x += toward_end ? remaining : -remaining;
      moved += remaining;
      break;
    }
    x = toward_end ? n->length : 0.0;
    moved += room;
    zero_crossings = room > 0 ? 0 : zero_crossings + 1;
    // A move that has crossed more node ends than the network has node ends has gone round a
    // loop at least once; ending it keeps a huge distance from running for ever.
    if (zero_crossings > nodes || ++crossings > 2 * nodes) {
      stop = MoveStop::no_way;
      break;
    }
    const auto entry = step_through_junctions(*network, at, toward_end, test, stop);
    if (!entry) break;  // at the node end, facing as before
    at = entry->node;
    x = entry->offset;
    toward_end = entry->forward;
    remaining -= room;
  }
  node = at;
  offset = x;
  forward = toward_end != backwards;
  result.stop = stop;
  result.moved = moved;
  return result;
}

WorldPose TrackTraveller::pose() const {
  const auto found = network ? network->location_at(node, offset) : std::nullopt;
  WorldPose pose = found ? *found : WorldPose{};
  if (!forward) {
    pose.heading += std::numbers::pi_v<float>;
    pose.slope = -pose.slope;
  }
  return pose;
}

size_t TrackTraveller::section_index() const {
  const NetworkNode* n = network ? network->node(node) : nullptr;
  return n ? n->section_index(offset) : 0;
}

}  // namespace tarvelo::simulation
