// The train checker's test run of a 50-car goods train of the demo's stock (case test_run) against
// the same train on the same track taking the same steps without the checker's scans of every
// car (bare_steps), the two in turn. Aim: test_run at most 1.1 times bare_steps.

#include <benchmark/benchmark.h>

#include "bench_in_turn.h"

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tarvelo/core/installation.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/tools/test_track.h"

namespace {

using namespace tarvelo;

struct GoodsTrain {
  formats::WagonDefinition loco, boxcar, flat;
  std::vector<simulation::Train::CarSpec> cars;
  double length = 0;
  int braking_steps = 0;  // what the checker's run takes to stop
  bool ok = false;
};

const GoodsTrain& goods_train() {
  static const GoodsTrain train = [] {
    GoodsTrain t;
    const std::filesystem::path root =
        std::filesystem::path(test_support::binary_dir()) / "bench-train-check-demo";
    std::filesystem::remove_all(root);
    const std::string command = "python3 '" + test_support::source_dir() + "/demo/make_demo_root.py' '" +
                                root.string() + "' >/dev/null";
    if (std::system(command.c_str()) != 0) return t;
    core::Vfs vfs;
    core::mount_installation(vfs, root, core::read_vfs_config(root));
    t.loco = formats::load_rolling_stock_file(vfs, "DemoLoco", "DemoLoco", true);
    t.boxcar = formats::load_rolling_stock_file(vfs, "DemoBoxcar", "DemoBoxcar", false);
    t.flat = formats::load_rolling_stock_file(vfs, "DemoFlat", "DemoFlat", false);
    if (!t.loco.error.empty() || !t.boxcar.error.empty() || !t.flat.error.empty()) return t;
    t.cars.push_back({&t.loco});
    for (int i = 1; i < 50; ++i) t.cars.push_back({i % 2 ? &t.boxcar : &t.flat});
    for (const auto& c : t.cars) t.length += c.wagon->length + 2;
    const tools::TestRunResult run = tools::run_test_consist(t.cars, simulation::TrainSettings{});
    t.braking_steps = int(run.stopping_time / 0.05 + 0.5);
    t.ok = run.passed;
    return t;
  }();
  return train;
}

// The checker's run and the bare steps in turn. Counters: test_run_ns and bare_steps_ns, a run
// each.
void test_run(benchmark::State& state) {
  const GoodsTrain& t = goods_train();
  if (!t.ok) return state.SkipWithError("the demo's goods train did not run");
  tarvelo::bench::in_turn(
      state, "test_run_ns",
      [&] { benchmark::DoNotOptimize(tools::run_test_consist(t.cars, simulation::TrainSettings{})); },
      "bare_steps_ns",
      [&] {
        const auto track = tools::build_test_track(t.length + 60000);
        simulation::Train train(t.cars, simulation::TrainSettings{});
        train.put_on_track(track.get(), 1, t.length + 100, true);
        const auto handles =
            simulation::make_keyboard_controller(train, std::numeric_limits<uint64_t>::max());
        handles->reverser = 1;
        handles->notch = handles->notch_count;
        for (int i = 0; i < 2400; ++i) train.step();
        handles->notch = 0;
        handles->valve_position = 6;
        handles->independent = 4.0f;
        for (int i = 0; i < t.braking_steps; ++i) train.step();
        benchmark::DoNotOptimize(train.cars()[0].speed);
      });
}

}  // namespace

BENCHMARK(test_run)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
