// The signal checker's run: the changed-only and the every-step evaluation of one generated
// line of 300 heads stepped side by side with one moving train, each step timed on its own
// (counters changed_us, every_us and their ratio; aim: at most a third), and the coplanar search
// of the shape report over a 20000-triangle shape.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "bench_signal_line.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/tools/signal_run.h"
#include "tarvelo/tools/signal_shapes.h"

namespace {

using namespace tarvelo;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kNodes = 150;  // 1 km each, 300 heads

double us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

void side_by_side(benchmark::State& state) {
  const auto network = bench::generated_signal_line(kNodes);
  bench::BlockSignals b = bench::block_signals(kNodes);
  simulation::SignalSystem changed(*network, b.config, b.scripts, b.placements);
  simulation::SignalSystem every(*network, b.config, b.scripts, std::move(b.placements));
  every.run_all = true;
  formats::WagonDefinition wagon;
  wagon.length = 14;
  wagon.mass = 30000;
  wagon.num_wheels = 4;
  wagon.wheel_radius = 0.46f;
  simulation::Train train(std::vector<simulation::Train::CarSpec>(5, {&wagon, 0, 0, {}}),
                          simulation::TrainSettings{});
  train.put_on_track(network.get(), 2, 300, true);
  simulation::Train* const trains[] = {&train};
  double changed_us = 0, every_us = 0;
  uint64_t steps = 0, mismatches = 0;
  for (auto _ : state) {
    train.advance(1.0);
    const auto t0 = Clock::now();
    changed.step(trains, 0.05);
    const auto t1 = Clock::now();
    every.step(trains, 0.05);
    const auto t2 = Clock::now();
    tools::count_head_mismatches(changed, every, mismatches);
    changed_us += us(t1 - t0);
    every_us += us(t2 - t1);
    ++steps;
  }
  state.counters["changed_us"] = changed_us / static_cast<double>(steps);
  state.counters["every_us"] = every_us / static_cast<double>(steps);
  state.counters["ratio"] = every_us > 0 ? changed_us / every_us : 0;
  state.counters["mismatches"] = static_cast<double>(mismatches);
}

void coplanar(benchmark::State& state) {
  // Small triangles on a few planes, in four draws.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> at(0.0f, 4.0f);
  std::vector<tools::ShapeTriangle> triangles;
  for (size_t i = 0; i < 20000; ++i) {
    const float x = at(random), y = at(random), z = static_cast<float>(i % 5) * 0.5f;
    tools::ShapeTriangle t;
    t.p[0] = {x, y, z};
    t.p[1] = {x + 0.1f, y, z};
    t.p[2] = {x, y + 0.1f, z};
    t.draw = i % 4;
    triangles.push_back(t);
  }
  for (auto _ : state) benchmark::DoNotOptimize(tools::find_coplanar_draws(triangles));
}

}  // namespace

BENCHMARK(side_by_side)->Unit(benchmark::kMicrosecond);
BENCHMARK(coplanar)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK_MAIN();
