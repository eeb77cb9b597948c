// The signal tick on a generated 1000 km line with 2000 heads (one each way on every node) and
// 20 five-car trains: `steady` with the trains standing, `moving` with each train advancing
// 1 m a tick, and the anchor `all_heads` with every free head run every tick. Counters
// free_runs and chain_runs give the scripts run per tick.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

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

void run(benchmark::State& state, bool moving, bool all) {
  const auto w = make_world();
  w->signals->run_all = all;
  uint64_t free_runs = 0, chain_runs = 0, ticks = 0;
  for (auto _ : state) {
    if (moving)
      for (Train* t : w->trains) t->advance(1.0);
    w->signals->step(w->trains, 0.05);
    free_runs += w->signals->free_runs;
    chain_runs += w->signals->chain_runs;
    ++ticks;
  }
  state.counters["free_runs"] = static_cast<double>(free_runs) / static_cast<double>(ticks);
  state.counters["chain_runs"] = static_cast<double>(chain_runs) / static_cast<double>(ticks);
}

void steady(benchmark::State& state) { run(state, false, false); }
void moving(benchmark::State& state) { run(state, true, false); }
void all_heads(benchmark::State& state) { run(state, false, true); }

}  // namespace

BENCHMARK(steady)->Unit(benchmark::kMicrosecond);
BENCHMARK(moving)->Unit(benchmark::kMicrosecond);
BENCHMARK(all_heads)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
