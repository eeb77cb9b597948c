// Route search on a generated network of about 20000 nodes: vector nodes whose ends meet by
// threes at junctions, in random order. The anchor runs the same searches as a plain Dijkstra
// over an adjacency list built beforehand, so the search's cost reads against the least a
// shortest-path search over these states can do.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <queue>
#include <random>
#include <vector>

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/simulation/traffic/route_search.h"

namespace {

using namespace tarvelo;
using namespace tarvelo::simulation;

// Times search_route, a plain Dijkstra and trace_path on one random network that is built on first
// use and then shared. Both searches cycle through the same 256 queries in the same order, so
// their times and found shares can be set side by side. The paths to trace come from random walks
// over the same network. Fixed seeds repeat the network, the queries and the walks from run to
// run.
constexpr uint32_t kVectors = 12000;

std::unique_ptr<TrackNetwork> generated_network() {
  std::mt19937_64 rng(23);
  formats::TrackSections sections;
  formats::TrackShape points;
  points.id = 30;
  points.main_route = 0;
  sections.shapes[30] = points;
  formats::TrackDatabase db;
  // Slot 0 stays unused, so that vector v sits at nodes[v]; add_node appends after the vectors.
  db.nodes.resize(kVectors + 1);
  std::uniform_real_distribution<float> length(50, 800);
  for (uint32_t v = 1; v <= kVectors; ++v) {
    sections.sections[v] = formats::TrackSection{v, 1.435f, length(rng), 0, 0, false, false};
    formats::TrackNode& n = db.nodes[v];
    n.index = v;
    n.kind = formats::kTrackVectorNode;
    formats::TrackVectorSection s;
    s.section = s.shape = v;
    n.sections.push_back(s);
    // Both pins must exist before the linking below, which writes them by index.
    n.pins.resize(2);
  }
  std::vector<std::pair<uint32_t, uint32_t>> ends;  // (vector, 0 start or 1 end)
  for (uint32_t v = 1; v <= kVectors; ++v) ends.insert(ends.end(), {{v, 0}, {v, 1}});
  std::shuffle(ends.begin(), ends.end(), rng);
  // The reference returned holds only until the next node is added, so callers finish with one
  // node before they ask for another.
  auto add_node = [&](uint8_t kind) -> formats::TrackNode& {
    formats::TrackNode& n = db.nodes.emplace_back();
    n.index = static_cast<uint32_t>(db.nodes.size() - 1);
    n.kind = kind;
    n.shape = 30;
    return n;
  };
  // 12000 vectors have 24000 ends, which make 8000 junctions and leave none over for end nodes.
  while (ends.size() >= 3) {
    formats::TrackNode& j = add_node(formats::kTrackJunctionNode);
    for (int k = 0; k < 3; ++k) {
      const auto [v, e] = ends.back();
      ends.pop_back();
      // The second number is the direction in which the vector is entered: 1, forward, at its
      // start, and 0 at its far end.
      j.pins.push_back({v, e == 0 ? 1u : 0u});
      // The pin back carries 1 for the junction's first pin and 0 for its two branches.
      db.nodes[v].pins[e] = {j.index, k == 0 ? 1u : 0u};
    }
  }
  for (const auto& [v, e] : ends) {
    formats::TrackNode& end = add_node(formats::kTrackEndNode);
    end.pins.push_back({v, e == 0 ? 1u : 0u});
    db.nodes[v].pins[e] = {end.index, 1};
  }
  return build_track_network(std::move(db), std::move(sections));
}

const TrackNetwork& network() {
  static const std::unique_ptr<TrackNetwork> net = generated_network();
  return *net;
}

struct Pair {
  TrackLocation from;
  uint32_t node;
  double offset;
};

const std::vector<Pair>& pairs() {
  static const std::vector<Pair> list = [] {
    std::mt19937_64 rng(5);
    std::uniform_int_distribution<uint32_t> node(1, kVectors);
    std::vector<Pair> out;
    for (int i = 0; i < 256; ++i) {
      const uint32_t a = node(rng), b = node(rng);
      // Even queries start forward and odd ones backward, from the middle of a to a third of the
      // way along b.
      out.push_back({{a, network().node(a)->length / 2, (i & 1) == 0}, b, network().node(b)->length / 3});
    }
    return out;
  }();
  return list;
}

void BM_SearchRoute(benchmark::State& state) {
  const TrackNetwork& net = network();
  size_t i = 0, found = 0, runs = 0;
  for (auto _ : state) {
    const Pair& p = pairs()[i++ % pairs().size()];
    PathPoint target;
    target.node = p.node;
    target.offset = p.offset;
    const RouteResult r = search_route(net, p.from, p.node, p.offset, target);
    found += r.valid;
    ++runs;
    benchmark::DoNotOptimize(r);
  }
  // The share of searches that found a route, from 0 to 1.
  state.counters["found"] = static_cast<double>(found) / static_cast<double>(runs);
}
BENCHMARK(BM_SearchRoute)->Unit(benchmark::kMicrosecond);

// States (node, direction) as 2 x node + direction; edges to the state entered, with the cost
// of running through the node left and any junction penalty.
struct Edge {
  uint32_t to;
  // Holds the junction penalty alone; the search adds the length of the node left when it follows
  // the edge.
  double cost;
};

void BM_AnchorPlainDijkstra(benchmark::State& state) {
  const TrackNetwork& net = network();
  std::vector<std::vector<Edge>> out(net.node_count() * 2);
  std::vector<Transition> found;
  for (uint32_t v = 1; v <= kVectors; ++v) {
    for (int d = 0; d < 2; ++d) {
      transitions(net, v, d, {}, found);
      for (const Transition& t : found) {
        double penalty = 0;
        // Only a facing pass onto a branch other than the main one costs extra.
        for (const JunctionPass& p : t.passes) {
          if (p.facing && p.branch != net.junction(p.node)->main_branch) penalty += 100;
        }
        // Vector 7 is state 15 forward and 14 backward.
        out[2 * v + d].push_back({2 * t.node + (t.forward ? 1u : 0u), penalty});
      }
    }
  }
  std::vector<double> cost(out.size());
  size_t i = 0, reached = 0, runs = 0;
  for (auto _ : state) {
    const Pair& p = pairs()[i++ % pairs().size()];
    // 1e300 marks a state not yet reached; the array is refilled for each search instead of
    // allocated anew.
    std::fill(cost.begin(), cost.end(), 1e300);
    using Item = std::pair<double, uint32_t>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> queue;
    // The distance left in the start node: at 100 in a node of 400 it is 300 forward and 100
    // backward.
    const double first = p.from.forward ? net.node(p.from.node)->length - p.from.offset : p.from.offset;
    for (const Edge& e : out[2 * p.from.node + (p.from.forward ? 1 : 0)]) {
      if (first + e.cost < cost[e.to]) queue.push({cost[e.to] = first + e.cost, e.to});
    }
    double best = 1e300;
    while (!queue.empty()) {
      const auto [c, s] = queue.top();
      queue.pop();
      // A cheaper way to a state queues it again and leaves the old item in place, so outdated
      // items are dropped here. Items dearer than the best arrival can go too, since no edge
      // lowers the cost.
      if (c > cost[s] || c > best) continue;
      const uint32_t node = s / 2;
      const double length = net.node(node)->length;
      // c is the cost on entering the node. With c = 1000, a length of 300 and the target at 100,
      // arriving forward gives 1100 and backward 1200. The search goes on, as another state may
      // still arrive cheaper.
      if (node == p.node) best = std::min(best, c + ((s & 1) ? p.offset : length - p.offset));
      for (const Edge& e : out[s]) {
        if (c + length + e.cost < cost[e.to]) queue.push({cost[e.to] = c + length + e.cost, e.to});
      }
    }
    reached += best < 1e300;
    ++runs;
    benchmark::DoNotOptimize(best);
  }
  state.counters["found"] = static_cast<double>(reached) / static_cast<double>(runs);
}
BENCHMARK(BM_AnchorPlainDijkstra)->Unit(benchmark::kMicrosecond);

// A path of ten points picked along a random walk of 60 nodes.
RoutePath walked_path(uint64_t seed) {
  const TrackNetwork& net = network();
  std::mt19937_64 rng(seed);
  RoutePath path;
  path.name = "walk";
  uint32_t node = 1 + static_cast<uint32_t>(rng() % kVectors);
  bool forward = true;
  path.start = {node, net.node(node)->length / 2, forward};
  std::vector<Transition> found;
  // A point is taken at every sixth hop, so 60 hops give ten; a walk that meets a dead end returns
  // fewer.
  for (int hop = 1; hop <= 60 && path.points.size() < 10; ++hop) {
    transitions(net, node, forward ? 1 : 0, {}, found);
    if (found.empty()) break;
    const Transition& t = found[rng() % found.size()];
    // t refers into found, which the next call of transitions refills, so its values are copied
    // out now.
    node = t.node;
    forward = t.forward;
    if (hop % 6 == 0) {
      PathPoint p;
      p.node = node;
      p.offset = net.node(node)->length / 2;
      path.points.push_back(p);
    }
  }
  if (!path.points.empty()) path.points.back().kind = kPointEnd;
  return path;
}

void BM_TracePath10(benchmark::State& state) {
  const TrackNetwork& net = network();
  std::vector<RoutePath> paths;
  // Seeds are tried in turn until 32 walks have all ten points, so that each iteration traces a
  // path of the same point count.
  for (uint64_t seed = 1; paths.size() < 32; ++seed) {
    RoutePath p = walked_path(seed);
    if (p.points.size() == 10) paths.push_back(std::move(p));
  }
  size_t i = 0;
  for (auto _ : state) {
    const TracedPath t = trace_path(net, paths[i++ % paths.size()]);
    benchmark::DoNotOptimize(t);
  }
}
BENCHMARK(BM_TracePath10)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
