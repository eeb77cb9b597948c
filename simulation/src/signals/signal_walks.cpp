/*
 * Looks along the track ahead of a head to tell whether its block is occupied and whether a route
 * is set from it. Both walks go node by node and stop at a dead end, a repeated node and
 * direction, or the length cap. They share their helpers: block_end_mask says which functions end
 * the block, enter gives the stretch of a node to look at, and find_block_end searches that
 * stretch. Nodes and junctions walked are collected when the caller supplies lists.
 */
#include "signal_system_impl.h"

#include "tarvelo/simulation/track/junction_walk.h"
#include "track/visited_pairs.h"

#include <algorithm>
#include <optional>

namespace tarvelo::simulation {

namespace {

constexpr double kMaxWalk = 30000.0;

// The offset of the nearest head on the node facing `forward` whose function is in the mask,
// strictly inside (low, high).
std::optional<double> find_block_end(const SignalWalk& walk, uint32_t node, bool forward, double low,
                                     double high, uint32_t mask) {
  if (node >= walk.node_heads->size()) return std::nullopt;
  std::optional<double> best;
  for (const uint32_t h : (*walk.node_heads)[node]) {
    const SignalHead& head = (*walk.heads)[h];
    if (head.forward != forward || !head.type) continue;
    const int32_t fn = head_function(head);
    if (fn < 0 || fn > 31 || !(mask & (1u << fn))) continue;
    if (!(head.offset > low && head.offset < high)) continue;
    if (!best || (forward ? head.offset < *best : head.offset > *best)) best = head.offset;
  }
  return best;
}

struct WalkPlace {
  uint32_t node = 0;
  bool forward = true;
  bool first = true;
  double low = 0, high = 0, walked = 0;
};

// The interval ahead on this node and the length walked over it.
bool enter(const SignalWalk& walk, const SignalHead& head, WalkPlace& p) {
  const NetworkNode* node = walk.network->node(p.node);
  if (!node) return false;
  // On the first node the stretch starts at the head itself, and the strict comparison in
  // find_block_end keeps that head from ending its own block. Later nodes get bounds 1 beyond
  // either end, so heads at offset 0 or at the full length still count.
  if (p.first) {
    p.low = p.forward ? head.offset : -1.0;
    p.high = p.forward ? node->length + 1.0 : head.offset;
    p.walked = p.forward ? node->length - head.offset : head.offset;
  } else {
    p.low = -1.0;
    p.high = node->length + 1.0;
    p.walked = node->length;
  }
  if (walk.nodes && std::find(walk.nodes->begin(), walk.nodes->end(), p.node) == walk.nodes->end())
    walk.nodes->push_back(p.node);
  return true;
}

}  // namespace

// Gives one bit per function that ends the block. A head of function 3 asking for 1 gets bits 1
// and 3, which is 10; asking for 4 adds bit 2 and gives 14. Numbers outside 0..31 set no bit.
uint32_t block_end_mask(int32_t requested, int32_t own) {
  const auto bit = [](int32_t n) { return n >= 0 && n < 32 ? 1u << n : 0u; };
  const auto upto = [&](uint32_t mask) {
    for (int32_t n = 2; n <= 5; ++n)
      if (own >= n) mask |= bit(n);
    return mask;
  };
  switch (requested) {
    case 1:
      return bit(1) | bit(own);
    case 2:
      return bit(own);
    case 3:
      return 65535u;
    case 4:
      return upto(bit(1));
    case 5:
      return upto(bit(1) | bit(own));
    default:
      return bit(1);
  }
}

// A refused junction returns 2 even when a train was found earlier, so the walk goes on after
// occupied is set. That also keeps the lists of walked track complete up to the block's end.
int32_t block_state_ahead(const SignalWalk& walk, const SignalHead& head, int32_t function, bool ignore) {
  if (!head.located || !head.type) return 0;
  const uint32_t mask = block_end_mask(function, head_function(head));
  WalkPlace p{head.node, head.forward, true};
  double total = 0;
  bool occupied = false;
  VisitedPairs visited;
  for (;;) {
    if (!walk.network->node(p.node) || !visited.insert(p.node, p.forward)) break;
    if (!enter(walk, head, p)) break;
    const std::optional<double> end = find_block_end(walk, p.node, p.forward, p.low, p.high, mask);
    // Cuts the stretch at the block's end: with the head at 20 and the end at 70, a span of 80..95
    // on the same node does not count.
    if (end) (p.forward ? p.high : p.low) = *end;
    if (!ignore && !occupied && walk.occupancy) {
      if (const auto it = walk.occupancy->find(p.node); it != walk.occupancy->end()) {
        if (p.first || end) {
          for (const OccupiedSpan& s : it->second)
            if (s.to > p.low + 0.01 && s.from < p.high - 0.01) occupied = true;
        } else {
          occupied = !it->second.empty();
        }
      }
    }
    if (end) break;
    total += p.walked;
    if (total > kMaxWalk) break;
    MoveStop stop = MoveStop::none;
    const auto next = next_vector_node(*walk.network, p.node, p.forward, stop, walk.junctions);
    if (!next) {
      if (stop == MoveStop::refused) return 2;
      break;
    }
    p = WalkPlace{next->node, next->forward, false};
  }
  return occupied ? 1 : 0;
}

// Counts the head's junction links whose branch is the one now set. A head without links gets 1
// once the block's end or the end of the track is reached, and 0 when a junction refuses the way.
uint32_t route_set_ahead(const SignalWalk& walk, const SignalHead& head, int32_t function) {
  if (!head.located || !head.type) return 0;
  const uint32_t mask = block_end_mask(function, head_function(head));
  WalkPlace p{head.node, head.forward, true};
  double total = 0;
  uint32_t count = 0;
  bool end_seen = false;
  VisitedPairs visited;
  const bool no_links = head.junction_links.empty();
  for (;;) {
    if (!walk.network->node(p.node) || !visited.insert(p.node, p.forward)) break;
    if (!enter(walk, head, p)) break;
    if (find_block_end(walk, p.node, p.forward, p.low, p.high, mask)) end_seen = true;
    // With links but no match so far, the walk carries on past the block's end and returns at the
    // first match.
    if (end_seen) {
      if (no_links) return 1;
      if (count != 0) break;
    }
    total += p.walked;
    if (total > kMaxWalk) break;
    MoveStop stop = MoveStop::none;
    std::vector<uint32_t> passed;
    const auto next = next_vector_node(*walk.network, p.node, p.forward, stop, &passed);
    if (walk.junctions)
      for (const uint32_t j : passed)
        if (std::find(walk.junctions->begin(), walk.junctions->end(), j) == walk.junctions->end())
          walk.junctions->push_back(j);
    if (!next) {
      if (stop == MoveStop::refused) return 0;
      if (no_links) ++count;
      break;
    }
    for (const uint32_t j : passed) {
      const JunctionState* state = walk.network->junction(j);
      if (!state) continue;
      for (const JunctionLink& link : head.junction_links) {
        if (link.junction != j || link.branch != state->branch) continue;
        ++count;
        if (end_seen) return count;
      }
    }
    p = WalkPlace{next->node, next->forward, false};
  }
  return count;
}

}  // namespace tarvelo::simulation
