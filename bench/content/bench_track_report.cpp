// The track checker's whole report of a generated route of 5002 nodes and 2000 km of track
// (tools/track_check/tests/tools/make_track_routes.py --long), read per 100 km of track.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench_scratch.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/tools/track_check.h"

namespace {

constexpr int kUnits = 1000;
// Each unit passed to --long counts as 2 km here, so 1000 units give 2000 km; the two constants
// change together.
constexpr double kTrackKm = 2.0 * kUnits;

const std::string& long_route_root() {
  // The route is generated on the first call and its folder reused afterwards, so the cost of the
  // Python script stays out of the timed loop. A failing script ends the program, as there would
  // be no route to check.
  static const std::string root = [] {
    const std::string templ = tarvelo::bench::scratch_folder("tarvelo-bench-track").string();
    const std::string command = "python3 '" + tarvelo::test_support::source_dir() +
                                "/tools/track_check/tests/tools/make_track_routes.py' '" + templ +
                                "' --long " + std::to_string(kUnits);
    if (std::system(command.c_str()) != 0) std::abort();
    return templ;
  }();
  return root;
}

void BM_TrackReport(benchmark::State& state) {
  const std::string& root = long_route_root();
  double ms = 0;
  for (auto _ : state) {
    std::ostringstream out;
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(tarvelo::tools::run_track_check({root, "LONG"}, out));
    // Adds up the check alone, without the making of the stream.
    ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  // 500 ms over 10 runs is 50 ms a run, and divided by 2000 / 100 = 20 stretches gives 2.5 ms.
  state.counters["ms_per_100km"] = ms / static_cast<double>(state.iterations()) / (kTrackKm / 100);
}
BENCHMARK(BM_TrackReport)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
