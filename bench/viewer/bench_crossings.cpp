// The level crossings' look at the trains: 50 trains on a 60 km line with a crossing every
// 400 m. The anchor runs the look-aheads the marking walks, two a train: the way it moves (the
// front's when it goes forward, the rear's backwards when it backs) and the one under it, so the
// marking's own cost (recording the finds) reads against them. The two are taken in turn.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench_in_turn.h"
#include "bench_item_line.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/scenes/roads/crossing_view.h"

namespace {

using namespace tarvelo;

constexpr int kSections = 600;  // of 100 m
constexpr int kTrains = 50;

std::unique_ptr<simulation::TrackNetwork> line_with_crossings() {
  return bench::item_line(kSections, formats::TrackItemKind::LevelCrossing, 200, 400);
}

struct Line {
  std::unique_ptr<simulation::TrackNetwork> network = line_with_crossings();
  std::vector<viewer::CrossingTrain> trains;
  Line() {
    for (int i = 0; i < kTrains; ++i) {
      viewer::CrossingTrain t;
      const double front = 1000.0 + i * 1100.0;
      t.front = simulation::TrackTraveller(*network, 2, front, true);
      t.rear = simulation::TrackTraveller(*network, 2, front - 300, true);
      t.length = 300;
      t.speed = i % 2 ? 20.0f : -20.0f;
      trains.push_back(std::move(t));
    }
  }
};

const Line& line() {
  static const Line l;
  return l;
}

bool crossing_item(const formats::TrackItem& item) {
  return item.kind == formats::TrackItemKind::LevelCrossing;
}

// The look-aheads the marking walks, summed over the trains.
size_t look_aheads(const Line& l) {
  size_t found = 0;
  for (const viewer::CrossingTrain& t : l.trains) {
    if (t.speed > 0)
      found += simulation::look_ahead(*l.network, t.front->node, t.front->offset, t.front->forward, 2000,
                                      crossing_item, 64)
                   .items.size();
    if (t.speed < 0)
      found += simulation::look_ahead(*l.network, t.rear->node, t.rear->offset, !t.rear->forward, 2000,
                                      crossing_item, 64)
                   .items.size();
    found += simulation::look_ahead(*l.network, t.rear->node, t.rear->offset, t.rear->forward, t.length,
                                    crossing_item, 64)
                 .items.size();
  }
  return found;
}

// The marking and its look-aheads in turn.
void BM_marks_and_look_aheads(benchmark::State& state) {
  const Line& l = line();
  viewer::CrossingView view(std::make_shared<core::Vfs>(), *core::VirtualPath::parse("ROUTES/Line"),
                            l.network.get());
  const glm::vec3 camera(0.0f);
  tarvelo::bench::in_turn(
      state, "marks_ns",
      [&] {
        view.update(0.05f, {}, std::span<const viewer::CrossingTrain>(l.trains), camera, nullptr, 1.0f);
        benchmark::DoNotOptimize(view.approach(0));
      },
      "look_aheads_ns", [&] { benchmark::DoNotOptimize(look_aheads(l)); });
}
BENCHMARK(BM_marks_and_look_aheads)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
