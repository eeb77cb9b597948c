/*
 * Finds the cheapest way along the track from a place and direction to a point on a vector node,
 * within the junction order and branches that the point sets. It is a best-first search over
 * states of node, direction and progress through the junction list: expand queues what can be
 * reached, Costs drops what is no cheaper, and search_route pops until nothing left can win. It
 * then follows the parent links back to build legs and passes. The buffers belong to the thread,
 * and a new search overwrites the last one's.
 */
#include "tarvelo/simulation/traffic/route_search.h"
#include "route_walk.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/transition_table.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace tarvelo::simulation {
namespace {

constexpr size_t kMaxRounds = 200000;
constexpr double kOffMainPenalty = 100;
constexpr double kAhead = 0.000001;

// One arrival at a vector node. States stay in their vector for the whole search, because parent
// and Queued name them by index.
struct State {
  uint32_t node;
  bool forward;
  bool table_passes;  // its passes are the transition table's, else the search's own
  double entry;
  double length;  // of the node, kept here to spare a read of its record when it is popped
  uint32_t progress;
  // Cost on arrival, before the node itself is run through; penalties are part of it.
  double cost;
  // Index of the state before it, or -1 when it was reached from the start.
  int64_t parent;
  size_t first_pass;
  size_t pass_count;
};

struct Queued {
  double cost;
  size_t index;
  // The index breaks ties, so equal costs come out in the order they were queued.
  bool operator>(const Queued& o) const { return cost != o.cost ? cost > o.cost : index > o.index; }
};

bool is_vector(const TrackNetwork& network, uint32_t index) {
  const NetworkNode* n = network.node(index);
  return n && n->kind == formats::kTrackVectorNode;
}

// What a search fills, kept per thread between searches so that a search allocates nothing
// once the first has sized it.
struct SearchBuffers {
  std::vector<double> flat_costs;
  std::unordered_map<size_t, double> hashed_costs;
  std::vector<State> states;
  std::vector<JunctionPass> passes;
  std::vector<Queued> queue;  // a heap, cheapest first
  std::vector<JunctionPass> notes;

  // The flat costs are reset by Costs and the notes by each walk.
  void clear() {
    hashed_costs.clear();
    states.clear();
    passes.clear();
    queue.clear();
  }
};

// The cheapest cost queued per (node, direction, progress): a flat table while it stays small,
// else a hash map. A state queued at no less than that cost would only be skipped when popped,
// so it is never queued; one popped above it is stale.
class Costs {
 public:
  Costs(size_t nodes, uint32_t need, SearchBuffers& buffers)
      : stride_(size_t{need} + 1), flat_(buffers.flat_costs), hashed_(buffers.hashed_costs) {
    // One slot per node, direction and progress from 0 to need, so a long junction list can push a
    // large network over to the hash map.
    if (nodes * 2 * stride_ <= kFlatLimit) {
      flat_.assign(nodes * 2 * stride_, kUnset);
    } else {
      flat_.clear();
    }
  }
  // False when the state costs no less than one queued before; else it becomes the cheapest.
  bool improve(uint32_t node, bool forward, uint32_t progress, double cost) {
    double& slot = this->slot(node, forward, progress);
    if (slot <= cost) return false;
    slot = cost;
    return true;
  }
  bool stale(uint32_t node, bool forward, uint32_t progress, double cost) {
    return slot(node, forward, progress) < cost;
  }

 private:
  static constexpr size_t kFlatLimit = size_t{1} << 21;
  static constexpr double kUnset = std::numeric_limits<double>::infinity();

  double& slot(uint32_t node, bool forward, uint32_t progress) {
    // With a need of 2 the stride is 3, so node 3 forward at progress 1 has the key (3 * 2 + 1) *
    // 3 + 1 = 22.
    const size_t key = (size_t{node} * 2 + (forward ? 1 : 0)) * stride_ + progress;
    return flat_.empty() ? hashed_.try_emplace(key, kUnset).first->second : flat_[key];
  }

  size_t stride_;
  std::vector<double>& flat_;
  std::unordered_map<size_t, double>& hashed_;
};

class Search {
 public:
  Search(const TrackNetwork& network, const PathPoint& target, SearchBuffers& buffers)
      : costs_(network.node_count(), static_cast<uint32_t>(target.junctions_to_pass.size()), buffers),
        states_(buffers.states),
        passes_(buffers.passes),
        queue_(buffers.queue),
        notes_(buffers.notes),
        network_(network),
        table_(network.transition_table()),
        target_(target) {}

  // New states from the transitions off the end of `node` ahead, at `cost` there.
  void expand(uint32_t node, bool forward, uint32_t progress, double cost, int64_t parent) {
    const auto& list = target_.junctions_to_pass;
    auto found = [&](uint32_t reached, bool ahead, double entry, double length,
                     std::span<const JunctionPass> passes, uint32_t off_main, int64_t table_pass) {
      uint32_t p = progress;
      double c = cost;
      // With a list the way must cross exactly these junctions in this order; one more after the
      // list is used up drops it too. Without a list any junction may be crossed.
      if (!list.empty()) {
        for (const JunctionPass& pass : passes) {
          if (p >= list.size() || list[p] != pass.node) return;
          ++p;
        }
      }
      // One at a time, as the sum was always made.
      for (uint32_t k = 0; k < off_main; ++k) c += kOffMainPenalty;
      if (!costs_.improve(reached, ahead, p, c)) return;
      const size_t index = states_.size();
      // Passes from the table are named by their place there; those from a walk are scratch that
      // the walk reuses, so they are copied.
      if (table_pass >= 0) {
        states_.push_back({reached, ahead, true, entry, length, p, c, parent, static_cast<size_t>(table_pass),
                           passes.size()});
      } else {
        states_.push_back(
            {reached, ahead, false, entry, length, p, c, parent, passes_.size(), passes.size()});
        passes_.insert(passes_.end(), passes.begin(), passes.end());
      }
      queue_.push_back({c, index});
      std::push_heap(queue_.begin(), queue_.end(), std::greater<>());
    };
    std::span<const TableTransition> ways;
    if (table_.from(node, forward ? 1 : 0, ways)) {
      for (const TableTransition& t : ways) {
        const std::span<const JunctionPass> passes = table_.passes(t);
        // The table is looked up without regard to this target's branches, so its ways are
        // filtered here; the walk below filters as it goes.
        if (!target_.branches.empty() && !fits_branches(passes)) continue;
        found(t.node, t.forward, t.entry, t.length, passes, t.off_main, t.first_pass);
      }
      return;
    }
    auto walked = [&](uint32_t reached, bool ahead, double entry, std::span<const JunctionPass> passes) {
      // Counts facing junctions left by another than their main branch, each of which costs
      // kOffMainPenalty: with two of them a way of 150 m costs 350 and loses to a plain one of
      // 340.
      uint32_t off_main = 0;
      for (const JunctionPass& pass : passes) {
        if (!pass.facing) continue;
        const JunctionState* j = network_.junction(pass.node);
        if (j && pass.branch != j->main_branch) ++off_main;
      }
      found(reached, ahead, entry, network_.node(reached)->length, passes, off_main, -1);
    };
    TransitionWalk walk(network_, target_.branches, walked, notes_);
    walk.run(node, forward ? 1 : 0);
  }

  // The passes a state records, wherever they are kept.
  std::span<const JunctionPass> passes_of(const State& s) const {
    return s.table_passes ? table_.passes(s.first_pass, s.pass_count)
                          : std::span<const JunctionPass>(passes_.data() + s.first_pass, s.pass_count);
  }

  Queued pop() {
    std::pop_heap(queue_.begin(), queue_.end(), std::greater<>());
    const Queued top = queue_.back();
    queue_.pop_back();
    return top;
  }

  Costs costs_;
  std::vector<State>& states_;
  std::vector<JunctionPass>& passes_;
  std::vector<Queued>& queue_;
  std::vector<JunctionPass>& notes_;

 private:
  // The walk takes a facing junction only by the branch the target pins, if it pins one.
  bool fits_branches(std::span<const JunctionPass> passes) const {
    for (const JunctionPass& pass : passes) {
      if (!pass.facing) continue;
      const auto fixed = target_.branches.find(pass.node);
      if (fixed != target_.branches.end() && fixed->second != pass.branch) return false;
    }
    return true;
  }

  const TrackNetwork& network_;
  const TransitionTable& table_;
  const PathPoint& target_;
};

}  // namespace

RouteResult search_route(const TrackNetwork& network, const TrackLocation& from, uint32_t target_node,
                         double target_offset, const PathPoint& target) {
  RouteResult result;
  if (!is_vector(network, from.node) || !is_vector(network, target_node)) return result;
  const NetworkNode& start = *network.node(from.node);
  const auto need = static_cast<uint32_t>(target.junctions_to_pass.size());

  constexpr double kNone = std::numeric_limits<double>::infinity();
  double best = kNone;
  int64_t best_state = -1;
  // A target ahead on the start's own node needs no junction. One behind can still be reached by a
  // way that comes round to the node again.
  if (from.node == target_node && target.junctions_to_pass.empty() &&
      (from.forward ? target_offset >= from.offset - kAhead : target_offset <= from.offset + kAhead)) {
    best = std::fabs(target_offset - from.offset);
  }

  thread_local SearchBuffers buffers;
  buffers.clear();
  Search search(network, target, buffers);
  // The cost to leave the node: from offset 30 of a 100 m node it is 70 forward and 30 backward.
  search.expand(from.node, from.forward, 0, from.forward ? start.length - from.offset : from.offset, -1);
  for (size_t round = 0; round < kMaxRounds && !search.queue_.empty(); ++round) {
    const Queued top = search.pop();
    // Costs never fall along a way, so once the cheapest arrival costs more than the best find, no
    // later one can beat it.
    if (best < top.cost) break;
    const State& s = search.states_[top.index];
    if (search.costs_.stale(s.node, s.forward, s.progress, s.cost)) continue;
    if (s.node == target_node && s.progress == need) {
      // Negative when the way comes onto the node beyond the target; a difference within kAhead
      // still counts as reached.
      const double left = s.forward ? target_offset - s.entry : s.entry - target_offset;
      if (left >= -kAhead) {
        const double cost = s.cost + std::max(0.0, left);
        if (cost < best) {
          best = cost;
          best_state = static_cast<int64_t>(top.index);
        }
      }
    }
    // The reference may move as states are added.
    const uint32_t node = s.node, progress = s.progress;
    const bool forward = s.forward;
    search.expand(node, forward, progress, s.cost + s.length, static_cast<int64_t>(top.index));
  }

  if (best == kNone) return result;
  result.valid = true;
  if (best_state < 0) {
    result.legs.push_back({from.node, from.forward, from.offset, target_offset, 0});
    result.end = {target_node, target_offset, from.forward};
    result.length = std::fabs(target_offset - from.offset);
    return result;
  }
  // Runs from the target back to the start; the pointers hold because no state is added any more.
  std::vector<const State*> chain;
  for (int64_t i = best_state; i >= 0; i = search.states_[static_cast<size_t>(i)].parent) {
    chain.push_back(&search.states_[static_cast<size_t>(i)]);
  }
  double distance = 0;
  auto add_leg = [&](uint32_t node, bool forward, double a, double b) {
    TrackLeg leg{node, forward, a, b, distance};
    distance += leg.length();
    result.legs.push_back(leg);
  };
  add_leg(from.node, from.forward, from.offset, from.forward ? start.length : 0.0);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    const State& s = **it;
    // The passes lie between the node before and this one, so they take the distance reached
    // before this leg is added.
    for (const JunctionPass& p : search.passes_of(s)) {
      result.passes.push_back({p.node, p.facing, p.branch, distance});
    }
    const bool last = it + 1 == chain.rend();
    // Each node but the last is run to its end: its length when forward, 0 when backward.
    const double end = last ? target_offset : (s.forward ? network.node(s.node)->length : 0.0);
    add_leg(s.node, s.forward, s.entry, end);
  }
  result.end = {target_node, target_offset, chain.front()->forward};
  // The length of the legs alone, without the penalties in the search's cost.
  result.length = distance;
  return result;
}

}  // namespace tarvelo::simulation
