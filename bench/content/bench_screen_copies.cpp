// Screen copies at their limit: the worst a cab file can ask of apply_screen_copies is one
// control inserted at the front of a screen, again and again, until the control limit.
#include <benchmark/benchmark.h>

#include "tarvelo/formats/cabs/cab_controls.h"

namespace {

using tarvelo::formats::InteriorDetails;

void BM_FrontInsertsToTheLimit(benchmark::State& state) {
  const auto requests = static_cast<std::size_t>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<InteriorDetails::Display> displays(2);
    for (int i = 0; i < 2; ++i) {
      displays[i].id = i;
      displays[i].kind = 3;
    }
    displays[0].screen.controls.resize(1);
    displays[0].screen.controls[0].textures = {"needle.ace"};
    displays[1].screen.copies.assign(requests, {0, 0, 1, 0});
    state.ResumeTiming();
    benchmark::DoNotOptimize(tarvelo::formats::apply_screen_copies(displays));
    benchmark::DoNotOptimize(displays[1].screen.controls.size());
  }
}
BENCHMARK(BM_FrontInsertsToTheLimit)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
