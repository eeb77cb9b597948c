// The train view's frame: update at 0.05 s a frame over 20 placed trains of 50 cars (no models,
// no audio), against the same trains' steps and car poses alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/shell/control_settings.h"
#include "tarvelo/viewer/train/train_view.h"

#include <tarvelo/test_support/files.h>

namespace {

using namespace tarvelo;

constexpr int kTrains = 20;
constexpr int kCars = 50;

struct Trains {
  Trains() : root("bench-train-update") {
    viewer::set_rts_body_motion(true);  // the trains' own body motion, in both cases
    std::string text = "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"Long\"\r\n";
    text += "\t\tEngine ( UiD ( 1 ) EngineData ( DemoLoco DemoLoco ) )\r\n";
    for (int i = 1; i < kCars; ++i)
      text += "\t\tWagon ( UiD ( " + std::to_string(i + 1) + " ) WagonData ( DemoBoxcar DemoBoxcar ) )\r\n";
    test_support::write_file(root.root() / "TRAINS/CONSISTS/Long.con", text + "\t)\r\n)\r\n");
    vfs = std::make_shared<core::Vfs>();
    core::mount_installation(*vfs, root.root(), core::read_vfs_config(root.root()));
    const core::VirtualPath folder = *core::VirtualPath::parse("ROUTES/Demo");
    network = simulation::load_track_network(*vfs, folder, nullptr);
    view = std::make_unique<viewer::TrainView>(vfs, folder, formats::RoutePosition{}, network.get());
    // One over another: no contact pass runs, so they do not meet.
    double front = 2000.0;  // the farthest the line's first node takes the train's front
    std::string error = "no place";
    while (!error.empty() && front > 0) {
      front -= 50.0;
      error = view->place_consist("Long", {2, front, true}, viewer::kRoleStanding);
    }
    for (int t = 1; t < kTrains && error.empty(); ++t)
      error = view->place_consist("Long", {2, front, true}, viewer::kRoleStanding);
    if (!error.empty()) throw std::runtime_error(error);
    for (auto& unit : view->units) {
      unit.train->set_asleep(false);
      for (auto& car : unit.cars) car.shape_path = {};
    }
  }
  ~Trains() { view.reset(); }

  demo::ScratchDemoRoot root;
  std::shared_ptr<core::Vfs> vfs;
  std::unique_ptr<simulation::TrackNetwork> network;
  std::unique_ptr<viewer::TrainView> view;
};

void BM_train_update(benchmark::State& state) {
  Trains trains;
  renderer::ModelRenderer renderer;
  renderer::ModelLibrary models(&renderer, trains.vfs, {});
  viewer::ViewerCamera camera;
  const viewer::SceneInput input;
  for (auto _ : state) {
    trains.view->update(input, camera, 0.05f, models, nullptr);
    for (auto& unit : trains.view->units) unit.train->set_asleep(false);
  }
  state.SetItemsProcessed(state.iterations() * kTrains);
}
BENCHMARK(BM_train_update)->Name("train_update")->Unit(benchmark::kMicrosecond);

void BM_steps_alone(benchmark::State& state) {
  Trains trains;
  for (auto _ : state) {
    for (auto& unit : trains.view->units) {
      unit.train->step();
      benchmark::DoNotOptimize(unit.train->car_poses());
      unit.train->set_asleep(false);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTrains);
}
BENCHMARK(BM_steps_alone)->Name("steps_alone")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
