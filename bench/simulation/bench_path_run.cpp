// The path checker's driving on the demo route: 36000 steps (1800 s) of two trains with the
// planner and the driver at every step, against the same two trains stepped bare, taken in turn.
// The planner and the driver aim at under a quarter of the bare step time.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench_in_turn.h"
#include "bench_scratch.h"
#include "path_runs.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/tools/path_driver.h"

namespace {

using namespace tarvelo;

// Steps the trains of a Run kSteps times, either with the planner and the PathDriver at work or
// with the train step alone. The demo installation is generated once, and each turn builds a fresh
// Run from it, because drive leaves the trains moved. A planned Run hands its paths to the traffic
// control, while a bare one only gets fixed handles.
constexpr int kSteps = 36000;

const std::filesystem::path& demo_root() {
  // The lambda runs on the first call only, so every Run mounts the same folder; a failing script
  // ends the process.
  static const std::filesystem::path root = [] {
    const std::string templ = bench::scratch_folder("tarvelo-bench-path").string();
    const std::string command =
        "python3 '" + test_support::source_dir() + "/demo/make_demo_root.py' '" + templ + "/demo'";
    if (std::system(command.c_str()) != 0) std::abort();
    return std::filesystem::path(templ) / "demo";
  }();
  return root;
}

struct Run {
  core::Vfs vfs;
  // Members are destroyed in reverse order, so the trains, limits and traffic, all set up with
  // this network, go before it does.
  std::unique_ptr<simulation::TrackNetwork> network;
  std::unique_ptr<simulation::TrafficControl> traffic;
  std::unique_ptr<simulation::SpeedLimits> limits;
  std::vector<std::unique_ptr<tools::PathTrain>> trains;
  std::vector<simulation::Train*> list;

  explicit Run(bool planned) {
    core::mount_installation(vfs, demo_root(), core::read_vfs_config(demo_root()));
    const auto route = *core::VirtualPath::parse("ROUTES/Demo");
    network = simulation::load_track_network(vfs, route);
    traffic =
        std::make_unique<simulation::TrafficControl>(*network, simulation::TrafficSettings{3000.0, 30.0});
    limits = std::make_unique<simulation::SpeedLimits>(*network, 27.0f);
    for (const formats::TrackPath& path : formats::list_route_paths(vfs, route)) {
      auto t = std::make_unique<tools::PathTrain>();
      // An empty string means that the consist was built.
      if (!tools::make_consist_train(vfs, "Demo_Goods", *t).empty()) std::abort();
      simulation::TracedPath traced =
          simulation::trace_path(*network, simulation::resolve_path(*network, path));
      // The place is one train length along the first run: a train of length 200 is put at 200. It
      // is read here because traced is moved away further down.
      const auto at = traced.runs.at(0).location_at(t->train->length());
      if (!at || !t->train->put_on_track(network.get(), at->node, at->offset, at->forward)) std::abort();
      t->driver = std::make_unique<tools::PathDriver>();
      t->driver->handles =
          simulation::make_keyboard_controller(*t->train, std::numeric_limits<uint64_t>::max());
      if (planned) {
        traffic->assign(t->train->id(), path, std::move(traced));
      } else if (t->driver->handles) {
        // Set once and left alone, since drive does not touch the handles of a bare Run.
        t->driver->handles->reverser = 1;
        t->driver->handles->notch = 2;
      }
      // The raw pointer has to be taken before t is moved from and becomes null.
      list.push_back(t->train.get());
      trains.push_back(std::move(t));
    }
  }
};

void drive(Run& run, bool planned) {
  for (int s = 0; s < kSteps; ++s) {
    for (const auto& t : run.trains) {
      if (planned) {
        const tools::PathTarget target = tools::plan_path_target(
            *t->train, *run.traffic, nullptr, *run.limits, simulation::TrainCategory::freight, t->waiting);
        // The driver acts before the train's step, so the handles it sets count in the same tick.
        t->driver->step(0.05, *t->train, target);
      }
      t->train->step();
    }
    if (planned) run.traffic->step(run.list);
  }
}

// The set-up and its end are no part of either figure.
void planned_and_bare(benchmark::State& state) {
  // One pointer serves both sides, with 0 standing for the planned one. The flag given to Run has
  // to match the one given to drive, as a bare Run has no paths assigned to plan from.
  std::unique_ptr<Run> run;
  tarvelo::bench::in_turn_around(
      state, "planned_ns", [&] { drive(*run, true); }, "bare_ns", [&] { drive(*run, false); },
      [&](int which) { run = std::make_unique<Run>(which == 0); }, [&](int) { run.reset(); });
}
BENCHMARK(planned_and_bare)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

BENCHMARK_MAIN();
