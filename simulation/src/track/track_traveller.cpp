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
  JunctionPasses& passes;

  bool operator()(uint32_t j, bool facing, uint32_t branch) const {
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
      if (!facing) network.set_branch(j, branch);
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

// A plain move records each pass and changes nothing.
struct PlainTest {
  JunctionPasses& passes;

  bool operator()(uint32_t j, bool facing, uint32_t branch) const {
    passes.push_back({j, facing, branch, false});
    return true;
  }
};

// Where a walk ended.
struct Walked {
  uint32_t at = 0;
  double x = 0;
  bool toward_end = true;
  double moved = 0;
  MoveStop stop = MoveStop::none;
};

// The walk runs on locals that nothing else can reach, so they stay in registers while the
// junction test writes its passes; the caller writes the traveller back once. Packed: node
// lengths from the packed links, a few bytes a node, else from the records.
template <bool Packed, typename Test>
[[gnu::noinline]] Walked walk(const TrackNetwork& network, uint32_t at, double x, bool toward_end,
                              double remaining, Test& test) {
  const size_t nodes = network.node_count();
  const TrackTopology& topology = network.topology();
  double moved = 0;
  size_t zero_crossings = 0;
  size_t crossings = 0;
  MoveStop stop = MoveStop::none;
  for (;;) {
    double length = 0;
    if constexpr (Packed) {
      const TopologyNode* n = topology.node(at);
      if (!n) {
        stop = MoveStop::no_way;
        break;
      }
      length = n->length;
    } else {
      const NetworkNode* n = network.node(at);
      if (!n) {
        stop = MoveStop::no_way;
        break;
      }
      length = n->length;
    }
    if (!(x >= 0)) x = 0;
    if (x > length) x = length;
    const double room = toward_end ? length - x : x;
    if (room >= remaining) {
      x += toward_end ? remaining : -remaining;
      moved += remaining;
      break;
    }
    x = toward_end ? length : 0.0;
    moved += room;
    zero_crossings = room > 0 ? 0 : zero_crossings + 1;
    // A move that has crossed more node ends than the network has node ends has gone round a
    // loop at least once; ending it keeps a huge distance from running for ever.
    if (zero_crossings > nodes || ++crossings > 2 * nodes) {
      stop = MoveStop::no_way;
      break;
    }
    const auto entry = step_through_junctions(network, at, toward_end, test, stop);
    if (!entry) break;  // at the node end, facing as before
    at = entry->node;
    x = entry->offset;
    toward_end = entry->forward;
    remaining -= room;
  }
  return {at, x, toward_end, moved, stop};
}

}  // namespace

void TrackTraveller::move_in_full(double distance, JunctionMode mode, JunctionHolder holder,
                                  MoveResult& result) {
  if (!std::isfinite(distance) || !network) {
    result.stop = MoveStop::no_way;
    return;
  }
  if (distance == 0) return;
  const bool backwards = distance < 0;
  const bool toward_end = forward != backwards;
  const double remaining = std::fabs(distance);
  const bool packed = network->topology().complete();
  Walked w;
  if (mode == JunctionMode::plain) {
    PlainTest test{result.junctions};
    w = packed ? walk<true>(*network, node, offset, toward_end, remaining, test)
               : walk<false>(*network, node, offset, toward_end, remaining, test);
  } else {
    MoveTest test{*network, mode, holder, result.junctions};
    w = packed ? walk<true>(*network, node, offset, toward_end, remaining, test)
               : walk<false>(*network, node, offset, toward_end, remaining, test);
  }
  node = w.at;
  offset = w.x;
  forward = w.toward_end != backwards;
  result.stop = w.stop;
  result.moved = w.moved;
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
