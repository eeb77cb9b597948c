// The train view's frame: update at 0.05 s a frame over 20 placed trains of 50 cars (no models,
// no audio), against the same trains' steps and car poses alone, the two in turn.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_in_turn.h"
#include "bench_stacked_trains.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/renderer/models/model_renderer.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"

namespace {

using namespace tarvelo;

constexpr int kTrains = 20;
constexpr int kCars = 50;
// Both cases run the same 30 s from the placing: the trains roll down the grade, nearer each
// other the longer they run, until they meet; a window of its own for each would compare the
// frame over a different set of trains with the steps.
constexpr int kFrames = 600;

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
  viewer::TrainModel* view = nullptr;
};

// The frame over one copy of the trains and the steps alone over another, in turn.
void BM_frame_and_steps(benchmark::State& state) {
  Trains framed, stepped;
  renderer::ModelRenderer renderer;
  renderer::ModelLibrary models(&renderer, framed.vfs, {});
  viewer::ViewerCamera camera;
  const viewer::SceneInput input;
  bench::in_turn(
      state, "frame_ns",
      [&] {
        framed.view->update(input, camera, 0.05f, models, nullptr);
        for (auto& unit : framed.view->units) unit.train->set_asleep(false);
      },
      "steps_ns",
      [&] {
        for (auto& unit : stepped.view->units) {
          unit.train->step();
          benchmark::DoNotOptimize(unit.train->car_poses());
          unit.train->set_asleep(false);
        }
      });
}
BENCHMARK(BM_frame_and_steps)->Name("frame_and_steps")->Iterations(kFrames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
