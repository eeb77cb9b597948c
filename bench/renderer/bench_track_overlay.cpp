// The overlay's static lines on a generated 2000 km network (it rebuilds them at every origin
// move), against bare location_at calls at the same 5 m offsets: the least the sampling costs.
// The two are taken in turn.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench_in_turn.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/scenes/labels/track_overlay.h"

namespace {

using namespace tarvelo;

// 2000 nodes of ten 100 m sections in a row, one signal and one platform item on each.
constexpr uint32_t kNodes = 2000;

std::unique_ptr<simulation::TrackNetwork> generated_network() {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100.0f, 0, 0, false, false};
  formats::TrackDatabase db;
  db.nodes.resize(kNodes + 1);
  for (uint32_t i = 1; i <= kNodes; ++i) {
    formats::TrackNode& n = db.nodes[i];
    n.index = i;
    n.kind = formats::kTrackVectorNode;
    const double start = double(i - 1) * 1000.0;
    for (int s = 0; s < 10; ++s) {
      formats::TrackVectorSection v;
      v.section = v.shape = 1;
      const double along = start + 100.0 * s;
      const double tile = std::floor((along + 1024.0) / 2048.0);
      v.tile_z = int32_t(tile);
      v.z = float(along - tile * 2048.0);
      n.sections.push_back(v);
    }
    n.pins = {{i > 1 ? i - 1 : 0, 0}, {i < kNodes ? i + 1 : 0, 1}};
    for (const auto kind : {formats::TrackItemKind::Signal, formats::TrackItemKind::Platform}) {
      formats::TrackItem item;
      item.id = uint32_t(db.items.size());
      item.kind = kind;
      item.distance = kind == formats::TrackItemKind::Signal ? 250.0f : 700.0f;
      n.item_refs.push_back(item.id);
      db.items.push_back(item);
    }
  }
  return simulation::build_track_network(std::move(db), std::move(sections));
}

viewer::TrackOverlay& overlay() {
  static viewer::TrackOverlay o(generated_network(), formats::RoutePosition{}, "/dev/null");
  return o;
}

// The static lines, and bare location_at calls at their 5 m offsets, in turn.
void BM_lines_and_bare(benchmark::State& state) {
  viewer::TrackOverlay& o = overlay();
  const simulation::TrackNetwork& net = o.network();
  // Into one buffer kept from rebuild to rebuild, as the overlay keeps its own.
  std::vector<renderer::OverlayVertex> lines;
  bench::in_turn(
      state, "rebuild_ns",
      [&] {
        o.build_static_lines(lines);
        benchmark::DoNotOptimize(lines.data());
      },
      "bare_ns",
      [&] {
        double sum = 0;
        for (uint32_t i = 1; i < net.node_count(); ++i) {
          const simulation::NetworkNode* node = net.node(i);
          for (const simulation::NodeSection& s : node->sections)
            for (int k = 0; double(k) * 5.0 < s.length; ++k)
              if (const auto at = net.location_at(i, s.start + k * 5.0)) sum += at->z;
          if (const auto at = net.location_at(i, node->length)) sum += at->z;
        }
        benchmark::DoNotOptimize(sum);
      });
  state.counters["km"] = double(kNodes);
}
BENCHMARK(BM_lines_and_bare)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
