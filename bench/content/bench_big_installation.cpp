// The content readers on an installation at the scale of a real route, written by
// bench/make_big_installation.py (1500 vector and 800 junction nodes, 2300 track sections, 220 world
// tiles of 100 objects, 600 shapes, 800 ACE files): the track checker's whole run against `cat`
// reading the same files, taken in turn; and the route scene's load in the simulator run as a
// program, up to its "loading: done" line, against the demo route's load and against `cat`
// reading the files the program says its load read, the three taken in turn. The loads run on the
// display given, else on an Xvfb of their own.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_display.h"
#include "bench_in_turn.h"
#include "bench_scratch.h"
#include "server_process.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/tools/track_check.h"

namespace {

// An installation written by one of the source's scripts into a new temporary folder.
std::string made_root(const char* name, const char* script) {
  const std::string templ = tarvelo::bench::scratch_folder(name).string();
  const std::string command =
      "python3 '" + tarvelo::test_support::source_dir() + "/" + script + "' '" + templ + "' >/dev/null";
  if (std::system(command.c_str()) != 0) std::abort();
  return templ;
}

const std::string& big_root() {
  static const std::string root = made_root("tarvelo-bench-big", "bench/make_big_installation.py");
  return root;
}

// The demo route, beside the big one: a load of a few tiles.
const std::string& demo_root() {
  static const std::string root = made_root("tarvelo-bench-demo", "demo/make_demo_root.py");
  return root;
}

// What the checker reads: the sections, the track database, every world tile and the switch
// shape.
std::string cat_track_files(const std::string& root) {
  return "cat '" + root + "/GLOBAL/tsection.dat' '" + root + "/ROUTES/Big/Big.tdb' '" + root +
         "/GLOBAL/SHAPES/BigPointsRight.s' '" + root + "'/ROUTES/Big/WORLD/*.w >/dev/null";
}

void track_check_and_cat(benchmark::State& state) {
  const std::string& root = big_root();
  const std::string cat = cat_track_files(root);
  tarvelo::bench::in_turn(
      state, "track_check_ns",
      [&] {
        std::ostringstream out;
        if (tarvelo::tools::run_track_check({root, "Big"}, out) != tarvelo::tools::kTrackCheckOk &&
            out.str().find("Big: not loaded") != std::string::npos)
          state.SkipWithError("the big route did not load");
        benchmark::DoNotOptimize(out.str().size());
      },
      "cat_ns", [&] { benchmark::DoNotOptimize(std::system(cat.c_str())); });
}
BENCHMARK(track_check_and_cat)->Unit(benchmark::kMillisecond);

// A route's load as the program tells it.
struct RouteLoad {
  std::string error;         // empty when it loaded
  double done_s = 0;         // its "loading: done in" figure
  double own_stages_ns = 0;  // its loading stages, without the GPU's fixed ones
  std::uint64_t files = 0;   // its "loading files" count
};

// The stages that are the GPU's fixed cost on any route: the device, the window, the renderer's
// pipelines, and the first frame, in which the driver compiles the shaders the frame draws with.
bool gpu_stage(const std::string& name) {
  return name == "device" || name == "window" || name == "pipelines" || name == "first frame";
}

// "loading stages: device 12 ms, window 40 ms, ..." summed without the GPU's stages; negative
// when the line lacks one of them, since the sum would then hold it.
double own_stages_ns(const std::string& line) {
  std::istringstream in(line.substr(std::strlen("loading stages: ")));
  double sum = 0;
  int gpu = 0;
  for (std::string stage; std::getline(in, stage, ',');) {
    // " sky and terrain pipelines 12 ms": the name is all before the number.
    const std::size_t first = stage.find_first_not_of(' ');
    if (first == std::string::npos || !stage.ends_with(" ms")) return -1;
    stage = stage.substr(first, stage.size() - first - 3);
    const std::size_t space = stage.rfind(' ');
    if (space == std::string::npos) return -1;
    if (gpu_stage(stage.substr(0, space)))
      ++gpu;
    else
      sum += std::strtod(stage.c_str() + space + 1, nullptr) * 1e6;
  }
  return gpu == 4 ? sum : -1;
}

// The simulator started as a player starts it on the route, killed once it has loaded. It writes
// the files its load read to `file_list` (the test hook TARVELO_LOADING_FILES).
RouteLoad load_route(const std::string& viewer, const std::string& route, const std::string& file_list) {
  RouteLoad load;
  ::setenv("TARVELO_LOADING_FILES", file_list.c_str(), 1);
  tarvelo::bench::ServerProcess program;
  if (!program.start(viewer, {"--window", "--route", route, "--no-sound"}, load.error)) return load;
  std::size_t from = 0;
  const auto done = program.wait_for(
      [](const std::string& line) {
        return line.starts_with("loading: done") || line.starts_with("loading: given up");
      },
      from, std::chrono::seconds(180));
  const auto stages = program.wait_for("loading stages: ", from, std::chrono::seconds(10));
  const auto files = program.wait_for("loading files: ", from, std::chrono::seconds(10));
  ::kill(program.pid(), SIGKILL);
  program.stop();
  if (!done || !done->starts_with("loading: done")) {
    load.error = route + ": the load did not end";
  } else if (!stages || (load.own_stages_ns = own_stages_ns(*stages)) < 0) {
    load.error = route + ": no loading stages line with the device, window, pipelines and first frame";
  } else if (!files) {
    load.error = route + ": no loading files line";
  } else {
    load.done_s = std::strtod(done->c_str() + std::strlen("loading: done in "), nullptr);
    load.files = std::strtoull(files->c_str() + std::strlen("loading files: "), nullptr, 10);
  }
  return load;
}

// cat of the files in the list, one a line; empty when the list does not hold `count` of them.
std::string cat_listed(const std::string& file_list, std::uint64_t count) {
  std::ifstream in(file_list);
  std::string command = "cat";
  std::uint64_t listed = 0;
  for (std::string file; std::getline(in, file); ++listed) command += " '" + file + "'";
  return listed == count ? command + " >/dev/null" : std::string();
}

// The big route's load against the demo route's, both to their "loading: done"; and the big load's
// own stages, without the GPU's fixed ones, against cat reading the files that load read, as the
// program lists them.
void route_load_and_cat(benchmark::State& state) {
  const std::string& root = big_root();
  const std::string& demo = demo_root();
  std::string error;
  // The program is killed once loaded.
  if (!tarvelo::bench::ready_for_simulator(root + "/home", error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string viewer = tarvelo::test_support::built(TARVELO_VIEWER);
  const std::string big_route = root + "/ROUTES/Big", demo_route = demo + "/ROUTES/Demo";
  const std::string big_files = root + "/loading-files.txt", demo_files = demo + "/loading-files.txt";

  RouteLoad big;
  double big_done_s = 0, demo_done_s = 0, own_stages_ns = 0;
  std::string cat;
  const auto loaded = [&](const RouteLoad& load) {
    if (!load.error.empty()) state.SkipWithError(load.error.c_str());
    return load.error.empty();
  };
  const auto take_cat = [&] {
    cat = cat_listed(big_files, big.files);
    if (cat.empty()) state.SkipWithError("the list of the load's files does not hold the files it counted");
  };
  // A first load of each fills the caches of files and shaders for all the timed ones, and gives
  // the list for the first cat.
  if (!loaded(big = load_route(viewer, big_route, big_files)) ||
      !loaded(load_route(viewer, demo_route, demo_files)))
    return;
  take_cat();
  if (cat.empty()) return;
  tarvelo::bench::in_turns_around(
      state, std::array<const char*, 3>{"big_run_ns", "demo_run_ns", "cat_ns"}, [](std::size_t) {},
      [&](std::size_t which) {
        if (which == 0) take_cat();
      },
      [&] {
        if (!loaded(big = load_route(viewer, big_route, big_files))) return;
        big_done_s += big.done_s;
        own_stages_ns += big.own_stages_ns;
      },
      [&] {
        const RouteLoad demo_load = load_route(viewer, demo_route, demo_files);
        if (loaded(demo_load)) demo_done_s += demo_load.done_s;
      },
      [&] { benchmark::DoNotOptimize(std::system(cat.c_str())); });
  // The loads as the program counts them: from the scene's start, after the device, the window and
  // the renderer's pipelines are made, to the loading's end.
  const double n = double(state.iterations());
  state.counters["big_load_ns"] = big_done_s / n * 1e9;
  state.counters["demo_load_ns"] = demo_done_s / n * 1e9;
  state.counters["own_stages_ns"] = own_stages_ns / n;
  state.counters["files"] = double(big.files);
}
BENCHMARK(route_load_and_cat)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
