// The sky's share of the frame in the simulator itself: a capture of the demo at 1600 x 900 on this
// machine's GPU, and its report's 40 frames of the pass timer before the capture frame, in the RTS
// look and with the effects, whose lighting alone reads the cloud shadow map. Counters: the most
// that the clouds with the cloud shadows took of a frame's main pass (sky_over_main), the most that
// a frame took of its main pass (frame_over_main), and the worst frame over the median
// (worst_over_median). The capture runs on the display given, else on an Xvfb of its own.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_display.h"
#include "server_process.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"

namespace {

struct FrameFigures {
  double sky_over_main = 0, frame_over_main = 0, worst_over_median = 0;
};

// From "gpu frames: N, median M ms, worst W ms (Rx the median); at most Fx the main pass; clouds
// and cloud shadows at most Sx the main pass".
bool read_figures(const std::string& line, FrameFigures& out) {
  unsigned frames = 0;
  double median = 0, worst = 0;
  return std::sscanf(line.c_str(),
                     "gpu frames: %u, median %lf ms, worst %lf ms (%lfx the median); at most %lfx the main "
                     "pass; clouds and cloud shadows at most %lfx the main pass",
                     &frames, &median, &worst, &out.worst_over_median, &out.frame_over_main,
                     &out.sky_over_main) == 6 &&
         frames >= 40;
}

void capture(benchmark::State& state, bool effects) {
  static tarvelo::demo::ScratchDemoRoot demo("bench-sky-frames");
  std::string error;
  if (!demo.ok()) {
    state.SkipWithError("the demo content could not be made");
    return;
  }
  const std::filesystem::path home = demo.root().parent_path() / "home";
  if (!tarvelo::bench::ready_for_simulator(home, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string viewer = tarvelo::test_support::built(TARVELO_VIEWER);
  const std::string picture = (home / "sky.ppm").string();
  FrameFigures sum;
  for (auto _ : state) {
    tarvelo::bench::ServerProcess program;
    std::vector<std::string> arguments{"--window",           "--route",    "Demo",         "--root",
                                       demo.root().string(), "--no-sound", "--capture",    picture,
                                       "--capture-size",     "1600x900",   "--capture-at", "4",
                                       "--capture-report"};
    if (effects) arguments.push_back("--experimental");
    if (!program.start(viewer, arguments, error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    std::size_t from = 0;
    const auto line = program.wait_for("gpu frames:", from, std::chrono::seconds(300));
    FrameFigures figures;
    if (!line || !read_figures(*line, figures)) {
      state.SkipWithError(line ? ("unexpected: " + *line).c_str() : "the capture reported no gpu frames");
      ::kill(program.pid(), SIGKILL);
      return;
    }
    program.stop();
    sum.sky_over_main += figures.sky_over_main;
    sum.frame_over_main += figures.frame_over_main;
    sum.worst_over_median += figures.worst_over_median;
  }
  const double n = double(state.iterations());
  state.counters["sky_over_main"] = sum.sky_over_main / n;
  state.counters["frame_over_main"] = sum.frame_over_main / n;
  state.counters["worst_over_median"] = sum.worst_over_median / n;
}
void capture_frames(benchmark::State& state) { capture(state, false); }
BENCHMARK(capture_frames)->Unit(benchmark::kSecond)->Iterations(1);

void capture_frames_with_effects(benchmark::State& state) { capture(state, true); }
BENCHMARK(capture_frames_with_effects)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
