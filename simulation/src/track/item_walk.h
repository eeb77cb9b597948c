#pragma once
// The walk under the look-ahead: node by node through the junctions as they are set, handing
// each item in range to a visitor nearest first. The speed limits stop it as soon as they have
// their answer.

#include "tarvelo/simulation/track/junction_walk.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/track_network.h"
#include "visited_pairs.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {

struct ItemWalkEnd {
  LookAheadStop stop = LookAheadStop::limit;
  double distance = 0;
};

// accept(item index) chooses the items; visit(LookAheadItem) returns false to end the walk
// there, with stop `limit` and the distance walked up to the start of that item's node. A node
// for which holds(node index) is false is passed without a look at its items: a walk for a rare
// kind of item crosses many nodes without one.
template <typename Accept, typename Visit, typename Holds>
ItemWalkEnd walk_items(const TrackNetwork& network, uint32_t node, double offset, bool forward,
                       double max_distance, Accept&& accept, Visit&& visit, Holds&& holds) {
  ItemWalkEnd end;
  const NetworkNode* n = network.node(node);
  if (!n) {
    end.stop = LookAheadStop::no_way;
    return end;
  }
  const uint32_t start_node = node;
  const bool start_forward = forward;
  const double x0 = std::isfinite(offset) ? std::clamp(offset, 0.0, n->length) : 0.0;
  double x = x0;
  bool round = false;  // back on the start node and direction after a loop
  VisitedPairs visited;
  visited.insert(node, forward);
  for (;;) {
    if (!n) {
      end.stop = LookAheadStop::no_way;
      return end;
    }
    const double h = round ? x0 : (forward ? n->length : 0.0);
    const double low = forward ? x : h, high = forward ? h : x;
    const size_t count = holds(node) ? n->items.size() : 0;
    for (size_t k = 0; k < count; ++k) {
      // Items are sorted along the node, so the walk's direction gives them nearest first.
      const NodeItem& item = n->items[forward ? k : count - 1 - k];
      if (!(item.distance >= low && item.distance <= high) || !accept(item.id)) continue;
      const double d = std::fabs(item.distance - x) + end.distance;
      if (d > max_distance) continue;
      if (!visit(LookAheadItem{item.id, node, d, forward})) return end;
    }
    if (round) {
      end.distance = std::min(max_distance, std::fabs(x0 - x) + end.distance);
      end.stop = LookAheadStop::loop;
      return end;
    }
    end.distance += forward ? n->length - x : x;
    if (end.distance >= max_distance) {
      end.distance = max_distance;
      return end;
    }
    MoveStop stop = MoveStop::none;
    auto as_set = [&](uint32_t j, bool facing, uint32_t branch) {
      const JunctionState* state = network.junction(j);
      return facing || !state || branch == state->branch;
    };
    const auto entry = step_through_junctions(network, node, forward, as_set, stop);
    if (!entry) {
      end.stop = stop == MoveStop::refused ? LookAheadStop::refused : LookAheadStop::no_way;
      return end;
    }
    node = entry->node;
    forward = entry->forward;
    x = entry->offset;
    n = network.node(node);
    if (node == start_node && forward == start_forward) {
      round = true;
    } else if (!visited.insert(node, forward)) {
      end.stop = LookAheadStop::loop;
      return end;
    }
  }
}

template <typename Accept, typename Visit>
ItemWalkEnd walk_items(const TrackNetwork& network, uint32_t node, double offset, bool forward,
                       double max_distance, Accept&& accept, Visit&& visit) {
  return walk_items(network, node, offset, forward, max_distance, accept, visit,
                    [](uint32_t) { return true; });
}

}  // namespace tarvelo::simulation
