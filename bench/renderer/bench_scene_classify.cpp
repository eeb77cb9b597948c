// The route scene's object classification: serial against 512-object tasks on a pool of 4, in
// the same run, over 20 000 and 100 000 objects scattered around the camera.

#include <benchmark/benchmark.h>

#include <random>

#include <glm/gtc/matrix_transform.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/renderer/device/task_pool.h"
#include "tarvelo/renderer/models/frustum.h"
#include "tarvelo/renderer/models/render_model.h"
#include "tarvelo/renderer/terrain/route_streamer.h"
#include "tarvelo/viewer/scenes/scene/scene_object_classifier.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace {

using namespace tarvelo;

// Holds the input of one run. `find` captures `this`, so a Scene has to stay where it was
// constructed: a copy or move would leave the lambda pointing at the old object's model.
struct Scene {
  renderer::RenderModel model;
  std::vector<renderer::LoadedObject> objects;
  viewer::ClassifyView view;
  viewer::FindModel find;
  explicit Scene(std::size_t n) {
    auto impl = std::make_shared<renderer::RenderModel::Impl>();
    impl->bounds = {0.0f, 2.0f, 0.0f, 6.0f};
    model = renderer::RenderModel(impl);
    // Every path gets the same model, so the lookup adds next to nothing to the measured time.
    find = [this](const core::VirtualPath&) { return &model; };
    // The fixed seed gives the serial and pooled runs the same scatter for the same count.
    std::mt19937 random(19750331);
    std::uniform_real_distribution<float> metres(-3000.0f, 3000.0f);
    renderer::LoadedObject o;
    o.model_path = *core::VirtualPath::parse("SHAPES/house.s");
    for (std::size_t i = 0; i < n; ++i) {
      o.transform = glm::translate(glm::mat4(1.0f), glm::vec3(metres(random), 0.0f, metres(random)));
      objects.push_back(o);
    }
    viewer::ViewerCamera camera;
    camera.flying = true;
    camera.fly_position = {0.0f, 5.0f, 0.0f};
    view.eye = camera.eye();
    view.planes = renderer::frustum_planes(
        viewer::reverse_depth_projection(0.85f, 16.0f / 9.0f, 0.05f, 5000.0f) * camera.view_matrix());
    view.shadow_reach = 300.0f;
  }
};

// The pool exists in both modes, but a serial run passes null and gives it no work. Scene, entries
// and cache are built before the timed loop, with one slot per object. The cache starts as null
// pointers and is carried from one iteration to the next. With tasks of 512, 20000 objects make 40
// tasks, the last holding 32.
void classify(benchmark::State& state, bool pooled) {
  const Scene scene(std::size_t(state.range(0)));
  renderer::TaskPool pool(4);
  std::vector<viewer::ObjectDrawEntry> entries(scene.objects.size());
  std::vector<const renderer::RenderModel*> cache(scene.objects.size());
  for (auto _ : state) {
    viewer::classify_all_objects(scene.objects, scene.view, scene.find, entries, cache,
                                 pooled ? &pool : nullptr);
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // How the workers waited between batches: spinning, catching the next batch while spinning, or
  // sleeping, per frame.
  if (pooled) {
    // The pool was made in this call, so its totals cover this run alone; kAvgIterations divides
    // them by the iteration count.
    const renderer::TaskPoolStatistics s = pool.statistics();
    state.counters["pool_spins"] = benchmark::Counter(double(s.spins), benchmark::Counter::kAvgIterations);
    state.counters["pool_spins_with_work"] =
        benchmark::Counter(double(s.spins_with_work), benchmark::Counter::kAvgIterations);
    state.counters["pool_sleeps"] = benchmark::Counter(double(s.sleeps), benchmark::Counter::kAvgIterations);
  }
}

void serial(benchmark::State& state) { classify(state, false); }
void pooled(benchmark::State& state) { classify(state, true); }

BENCHMARK(serial)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);
// Wall time is needed here because the default CPU time counts the calling thread and would miss
// what the workers do.
BENCHMARK(pooled)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
