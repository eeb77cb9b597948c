// The track network's hot queries on a generated route of 20000 nodes: moves, look-ahead, the
// speed limits of a train and the nearest track. The anchor walks the same nodes over a bare
// successor array, so a move's cost reads against the least a walk can do.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_in_turn.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"

namespace {

using namespace tarvelo;
using namespace tarvelo::simulation;

// One unit is a main node (300 m), facing points, a straight branch and a loop (200 m each) and
// trailing points; 4000 units and the two end nodes make 20002 node slots.
constexpr uint32_t kUnits = 4000;
constexpr uint32_t kPerUnit = 5;
constexpr double kUnitLength = 500;

uint32_t main_node(uint32_t u) { return 2 + kPerUnit * u; }
uint32_t facing(uint32_t u) { return main_node(u) + 1; }
uint32_t straight(uint32_t u) { return main_node(u) + 2; }
uint32_t loop(uint32_t u) { return main_node(u) + 3; }
uint32_t trailing(uint32_t u) { return main_node(u) + 4; }

void place(formats::TrackVectorSection& v, double x, double along) {
  const double tile = std::floor((along + 1024.0) / 2048.0);
  v.tile_z = static_cast<int32_t>(tile);
  v.x = static_cast<float>(x);
  v.z = static_cast<float>(along - tile * 2048.0);
}

formats::TrackNode vector_node(uint32_t index, int sections, double x, double along, formats::TrackPin in,
                               formats::TrackPin out) {
  formats::TrackNode n;
  n.index = index;
  n.kind = formats::kTrackVectorNode;
  for (int s = 0; s < sections; ++s) {
    formats::TrackVectorSection v;
    v.section = v.shape = 1;
    place(v, x, along + 100.0 * s);
    n.sections.push_back(v);
  }
  n.pins = {in, out};
  return n;
}

formats::TrackNode junction(uint32_t index, std::vector<formats::TrackPin> pins) {
  formats::TrackNode n;
  n.index = index;
  n.kind = formats::kTrackJunctionNode;
  n.shape = 30;
  n.pins = std::move(pins);
  return n;
}

formats::TrackItem speed_post(uint32_t id, float distance, float kph) {
  formats::TrackItem item;
  item.id = id;
  item.kind = formats::TrackItemKind::SpeedPost;
  item.distance = distance;
  item.speedpost_values = {2.0f, kph, 0.0f};
  return item;
}

std::unique_ptr<TrackNetwork> generated_route() {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100.0f, 0, 0, false, false};
  formats::TrackShape points;
  points.id = 30;
  points.main_route = 0;
  points.clearance = 50;
  sections.shapes[30] = points;

  formats::TrackDatabase db;
  db.nodes.resize(main_node(kUnits) + 1);
  const uint32_t last_end = main_node(kUnits);
  db.nodes[1].index = 1;
  db.nodes[1].pins = {{main_node(0), 1}};
  db.nodes[last_end].index = last_end;
  db.nodes[last_end].pins = {{trailing(kUnits - 1), 1}};
  for (uint32_t u = 0; u < kUnits; ++u) {
    const double at = kUnitLength * u;
    const formats::TrackPin before = u == 0 ? formats::TrackPin{1, 0} : formats::TrackPin{trailing(u - 1), 1};
    formats::TrackNode m = vector_node(main_node(u), 3, 0, at, before, {facing(u), 1});
    // A speed post every unit, two signals on the straight branch, a milepost every other unit.
    m.item_refs.push_back(static_cast<uint32_t>(db.items.size()));
    db.items.push_back(speed_post(static_cast<uint32_t>(db.items.size()), 50, u % 2 ? 60.0f : 80.0f));
    db.nodes[main_node(u)] = std::move(m);
    db.nodes[facing(u)] = junction(facing(u), {{main_node(u), 0}, {straight(u), 1}, {loop(u), 1}});
    formats::TrackNode s = vector_node(straight(u), 2, 0, at + 300, {facing(u), 0}, {trailing(u), 0});
    for (const float d : {40.0f, 160.0f}) {
      formats::TrackItem signal;
      signal.id = static_cast<uint32_t>(db.items.size());
      signal.kind = formats::TrackItemKind::Signal;
      signal.distance = d;
      s.item_refs.push_back(signal.id);
      db.items.push_back(signal);
    }
    if (u % 2 == 0) {
      formats::TrackItem post = speed_post(static_cast<uint32_t>(db.items.size()), 100, 0);
      post.speedpost_values = {0.0f, static_cast<float>(u / 2), 0.0f};
      s.item_refs.push_back(post.id);
      db.items.push_back(post);
    }
    db.nodes[straight(u)] = std::move(s);
    db.nodes[loop(u)] = vector_node(loop(u), 2, 5, at + 300, {facing(u), 0}, {trailing(u), 0});
    const formats::TrackPin after =
        u + 1 == kUnits ? formats::TrackPin{last_end, 1} : formats::TrackPin{main_node(u + 1), 1};
    db.nodes[trailing(u)] = junction(trailing(u), {after, {straight(u), 0}, {loop(u), 0}});
  }
  return build_track_network(std::move(db), std::move(sections));
}

const TrackNetwork& route() {
  static const std::unique_ptr<TrackNetwork> net = generated_route();
  return *net;
}

// Start places spread over the route, stepped through by the iterations.
constexpr uint32_t kStarts = 1024;
uint32_t start_unit(size_t i) { return static_cast<uint32_t>((i % kStarts) * (kUnits - 20) / kStarts); }

// A move of 500 m from places spread over the route, and the anchor: the same walk over the nodes
// a move passes, junctions included, as lengths and successors in two arrays. The two are taken
// in turn, 256 starts a turn (the counters are a batch's time), since one move is too short for a
// clock reading of its own.
constexpr int kBatch = 256;

void BM_Move500(benchmark::State& state) {
  const TrackNetwork& net = route();
  std::vector<uint32_t> next(net.node_count(), 0);
  std::vector<double> length(net.node_count(), 0);
  for (uint32_t u = 0; u < kUnits; ++u) {
    next[main_node(u)] = facing(u);
    next[facing(u)] = straight(u);
    next[straight(u)] = trailing(u);
    next[trailing(u)] = u + 1 < kUnits ? main_node(u + 1) : 0;
    length[main_node(u)] = net.node(main_node(u))->length;
    length[straight(u)] = net.node(straight(u))->length;
  }
  size_t i = 0, j = 0;
  tarvelo::bench::in_turn(
      state, "move_ns",
      [&] {
        for (int k = 0; k < kBatch; ++k) {
          TrackTraveller t(net, main_node(start_unit(i++)), 10, true);
          MoveResult r = t.move(500, JunctionMode::plain, kNoHolder);
          benchmark::DoNotOptimize(r);
          benchmark::DoNotOptimize(t);
        }
      },
      "anchor_walk_ns",
      [&] {
        for (int k = 0; k < kBatch; ++k) {
          uint32_t node = main_node(start_unit(j++));
          double offset = 10, remaining = 500;
          while (length[node] - offset < remaining) {
            remaining -= length[node] - offset;
            offset = 0;
            node = next[node];
          }
          offset += remaining;
          benchmark::DoNotOptimize(node);
          benchmark::DoNotOptimize(offset);
        }
      });
}
BENCHMARK(BM_Move500);

void BM_LookAhead3000(benchmark::State& state) {
  const TrackNetwork& net = route();
  size_t i = 0, items = 0;
  for (auto _ : state) {
    LookAhead a = look_ahead(net, main_node(start_unit(i++)), 10, true, 3000, {}, 64);
    items = a.items.size();
    benchmark::DoNotOptimize(a);
  }
  state.counters["items"] = static_cast<double>(items);
}
BENCHMARK(BM_LookAhead3000);

void BM_Evaluate3000(benchmark::State& state) {
  const TrackNetwork& net = route();
  const SpeedLimits limits(net, 27.7778f);
  size_t i = 0;
  for (auto _ : state) {
    const uint32_t u = start_unit(i++) + 1;
    const TrackTraveller front(net, main_node(u), 150, true);
    const TrackTraveller rear(net, straight(u - 1), 20, true);
    SpeedLimit l = limits.evaluate({front, front, rear}, TrainCategory::any, 3000);
    benchmark::DoNotOptimize(l);
  }
  state.SetLabel("a train of 330 m");
}
BENCHMARK(BM_Evaluate3000)->Unit(benchmark::kMicrosecond);

void BM_NearestLocation(benchmark::State& state) {
  const TrackNetwork& net = route();
  size_t i = 0;
  for (auto _ : state) {
    const double along = kUnitLength * start_unit(i++) + 333.0;
    const double tile = std::floor((along + 1024.0) / 2048.0);
    const auto found =
        net.nearest_location({0, static_cast<int32_t>(tile), 3.0, 0.0, along - tile * 2048.0}, 20, 2);
    if (!found) state.SkipWithError("no track near a point beside the line");
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_NearestLocation)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
