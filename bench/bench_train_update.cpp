// The train view's frame: update at 0.05 s a frame over 20 placed trains of 50 cars (no models,
// no audio), against the same trains' steps and car poses alone.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_stacked_trains.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/shell/control_settings.h"

namespace {

using namespace tarvelo;

constexpr int kTrains = 20;
constexpr int kCars = 50;

struct Trains {
  Trains() : root("bench-train-update") {
    viewer::set_rts_body_motion(true);  // the trains' own body motion, in both cases
    bench::write_long_consist(root, kCars, 1, "DemoLoco DemoLoco");
    placed = std::make_unique<bench::StackedTrains>(root, 2, kTrains);
    vfs = placed->vfs;
    view = placed->view.get();
    for (auto& unit : view->units) {
      unit.train->set_asleep(false);
      for (auto& car : unit.cars) car.shape_path = {};
    }
    // A frame of no time gives every train the settings the frames run with (the rail condition
    // among them, which the brakes and the adhesion work with), so both cases step the same trains.
    renderer::ModelRenderer renderer;
    renderer::ModelLibrary models(&renderer, vfs, {});
    viewer::ViewerCamera camera;
    view->update(viewer::SceneInput{}, camera, 0.0f, models, nullptr);
  }
  demo::ScratchDemoRoot root;
  std::unique_ptr<bench::StackedTrains> placed;
  std::shared_ptr<core::Vfs> vfs;
  viewer::TrainView* view = nullptr;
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
