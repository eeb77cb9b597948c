// The route streamer's per-frame work over nine loaded world tiles of 2000 objects each: poll and
// loaded_objects when the origin has moved (every translation recomputed, the list rebuilt) and
// when nothing changed, beside the anchor of copying the same objects once. Aim: within twice
// the copy. Also the forest model of 10000 trees the streamer asks the model loader for.
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "bench_route_fixture.h"
#include "tarvelo/renderer/models/built_shape.h"
#include "tarvelo/renderer/terrain/route_streamer.h"

namespace {

using namespace tarvelo;

const std::shared_ptr<core::Vfs>& vfs() {
  static const std::shared_ptr<core::Vfs> v = bench::route_fixture("bench");
  return v;
}

// A streamer with its square loaded and its one model taken.
renderer::RouteStreamer& loaded_streamer() {
  static renderer::RouteStreamer& s = []() -> renderer::RouteStreamer& {
    static renderer::RouteStreamer r(vfs(), *core::VirtualPath::parse("ROUTES/BENCH"), {}, 1);
    r.update({});
    for (;;) {
      r.poll();
      r.take_finished_models();
      const renderer::StreamerStatistics st = r.statistics();
      if (st.loading_tiles == 0 && st.model_requests == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return r;
  }();
  return s;
}

void BM_CopyObjects(benchmark::State& state) {
  const std::vector<renderer::LoadedObject> objects = loaded_streamer().loaded_objects();
  for (auto _ : state) {
    std::vector<renderer::LoadedObject> copy = objects;
    benchmark::DoNotOptimize(copy.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(objects.size()));
}
BENCHMARK(BM_CopyObjects)->Unit(benchmark::kMillisecond);

void BM_PollAndObjectsAfterOriginMove(benchmark::State& state) {
  renderer::RouteStreamer& s = loaded_streamer();
  double shift = 0;
  size_t count = 0;
  for (auto _ : state) {
    s.set_origin({0, 0, shift += 1, 0, 0});
    s.poll();
    count = s.loaded_objects().size();
    benchmark::DoNotOptimize(count);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}
BENCHMARK(BM_PollAndObjectsAfterOriginMove)->Unit(benchmark::kMillisecond);

void BM_PollAndObjectsUnchanged(benchmark::State& state) {
  renderer::RouteStreamer& s = loaded_streamer();
  for (auto _ : state) {
    s.poll();
    benchmark::DoNotOptimize(s.loaded_objects().data());
  }
}
BENCHMARK(BM_PollAndObjectsUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ForestOf10000Trees(benchmark::State& state) {
  const core::VirtualPath world = *core::VirtualPath::parse("ROUTES/BENCH/WORLD/w+000000+000000.w");
  const core::VirtualPath forest = *renderer::forest_model_path(world, 9999);
  size_t vertices = 0;
  for (auto _ : state) {
    renderer::BuiltShape built = renderer::build_forest(*vfs(), forest);
    if (!built.error.empty()) state.SkipWithError(built.error.c_str());
    vertices = built.shape.vertices.size();
  }
  state.counters["vertices"] = double(vertices);
}
BENCHMARK(BM_ForestOf10000Trees)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
