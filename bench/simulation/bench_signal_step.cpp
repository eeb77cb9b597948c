// The signal tick on a generated 1000 km line with 2000 heads (one each way on every node) and
// 20 five-car trains: `moving` with each train advancing 1 m a tick, and `steady_and_all_heads`,
// the trains standing, taken in turn with its anchor, every free head run every tick (counters
// steady_ns and all_heads_ns, a tick's mean time). Counters free_runs and chain_runs give the
// scripts run per tick.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench_in_turn.h"
#include "bench_signal_line.h"
#include "tarvelo/simulation/trains/train.h"

namespace {

using namespace tarvelo;
using namespace tarvelo::simulation;

constexpr uint32_t kNodes = 1000;  // 1 km each
constexpr size_t kTrains = 20;

struct World {
  std::unique_ptr<TrackNetwork> network;
  formats::WagonDefinition wagon;
  std::unique_ptr<SignalSystem> signals;
  std::vector<std::unique_ptr<Train>> own;
  std::vector<Train*> trains;
};

std::unique_ptr<World> make_world() {
  auto w = std::make_unique<World>();
  w->network = bench::generated_signal_line(kNodes);
  bench::BlockSignals b = bench::block_signals(kNodes);
  w->signals = std::make_unique<SignalSystem>(*w->network, b.config, b.scripts, std::move(b.placements));
  w->wagon.length = 14;
  w->wagon.mass = 30000;
  w->wagon.num_wheels = 4;
  w->wagon.wheel_radius = 0.46f;
  for (size_t t = 0; t < kTrains; ++t) {
    auto train = std::make_unique<Train>(std::vector<Train::CarSpec>(5, Train::CarSpec{&w->wagon, 0, 0, {}}),
                                         TrainSettings{});
    train->put_on_track(w->network.get(), static_cast<uint32_t>(2 + t * 40), 300, true);
    w->trains.push_back(train.get());
    w->own.push_back(std::move(train));
  }
  w->signals->step(w->trains, 0.05);
  return w;
}

struct Runs {
  uint64_t free = 0, chain = 0, ticks = 0;
  void count(const SignalSystem& signals) {
    free += signals.free_runs;
    chain += signals.chain_runs;
    ++ticks;
  }
  void report(benchmark::State& state) const {
    state.counters["free_runs"] = static_cast<double>(free) / static_cast<double>(ticks);
    state.counters["chain_runs"] = static_cast<double>(chain) / static_cast<double>(ticks);
  }
};

void moving(benchmark::State& state) {
  const auto w = make_world();
  Runs runs;
  for (auto _ : state) {
    for (Train* t : w->trains) t->advance(1.0);
    w->signals->step(w->trains, 0.05);
    runs.count(*w->signals);
  }
  runs.report(state);
}

// A simulator ticks one railway tick after tick: the steady world runs a few ticks a turn, so that
// only the first of them finds its data out of the cache after the other world's tick. The runs
// counted are the steady world's.
constexpr int kSteadyTicks = 8;

void steady_and_all_heads(benchmark::State& state) {
  const auto steady = make_world();
  const auto all = make_world();
  all->signals->run_all = true;
  Runs runs;
  tarvelo::bench::in_turn(
      state, "steady_ns",
      [&] {
        for (int k = 0; k < kSteadyTicks; ++k) {
          steady->signals->step(steady->trains, 0.05);
          runs.count(*steady->signals);
        }
      },
      "all_heads_ns", [&] { all->signals->step(all->trains, 0.05); });
  state.counters["steady_ns"] = state.counters["steady_ns"] / kSteadyTicks;
  runs.report(state);
}

}  // namespace

BENCHMARK(moving)->Unit(benchmark::kMicrosecond);
BENCHMARK(steady_and_all_heads)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
