// The frame's smoke sources: update_exhaust_smoke over 200 placed trains of 60 cars, each with
// four diesels of two outlets, against the same sources computed inline from the same car poses,
// the two in turn.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_in_turn.h"
#include "bench_stacked_trains.h"
#include "tarvelo/viewer/scenes/effects/smoke_puffs.h"

#include <tarvelo/test_support/files.h>

namespace {

using namespace tarvelo;

constexpr int kTrains = 200;
constexpr int kCars = 60;
constexpr int kDiesels = 4;

struct Trains {
  Trains() : root("bench-train-smoke") {
    // The demo's diesel with a second outlet.
    const auto trainset = root.root() / "TRAINS/TRAINSET/DemoLoco";
    std::string eng = test_support::read_file(trainset / "DemoLoco.eng");
    const std::string outlet = "Exhaust1 ( 0 4.2 3 0 1 0 0.4 )";
    const auto at = eng.find(outlet);
    if (at == std::string::npos) throw std::runtime_error("the demo diesel has no outlet");
    eng.insert(at + outlet.size(), "\r\n\t\tExhaust2 ( 0 4.2 -3 0 1 0 0.4 )");
    test_support::write_file(trainset / "BenchLoco.eng", eng);
    bench::write_long_consist(root, kCars, kDiesels, "BenchLoco DemoLoco");
    // The line's last node, its tail reaching back over the junctions: the first node alone is
    // too short for these trains.
    placed = std::make_unique<bench::StackedTrains>(root, 9, kTrains);
    view = placed->view.get();
  }

  demo::ScratchDemoRoot root;
  std::unique_ptr<bench::StackedTrains> placed;
  viewer::TrainModel* view = nullptr;
};

Trains& trains() {
  static Trains shared;
  return shared;
}

// update_exhaust_smoke, and standing diesels idling written inline (1 x the first rate and
// magnitude, no DLL, the common texture), in turn.
void BM_smoke_and_inline(benchmark::State& state) {
  viewer::TrainModel& view = *trains().view;
  const core::VirtualPath texture = *core::VirtualPath::parse("GLOBAL/TEXTURES/t_diesel_smoke.ace");
  std::vector<viewer::SmokeSource> sources, inline_sources;
  bench::in_turn(
      state, "exhaust_smoke_ns",
      [&] {
        sources.clear();
        view.update_exhaust_smoke(sources);
        benchmark::DoNotOptimize(sources.data());
      },
      "inline_smoke_ns",
      [&] {
        inline_sources.clear();
        for (const viewer::TrainModel::Unit& unit : view.units) {
          const auto cars = unit.train->cars();
          for (std::size_t i = 0; i < unit.cars.size(); ++i) {
            const auto& engine = unit.cars[i].definition->engine;
            if (!engine || engine->type != 1 || engine->exhausts.empty()) continue;
            const viewer::CarPose pose = view.car_pose(unit, i, true);
            const glm::vec3 forward = glm::normalize(glm::vec3(pose.model[2]));
            for (std::size_t e = 0; e < engine->exhausts.size(); ++e) {
              const formats::DieselExhaust& x = engine->exhausts[e];
              viewer::SmokeSource& s = inline_sources.emplace_back();
              s.id = ((unit.train->id() << 24) | i) << 8 | e;
              s.position =
                  glm::vec3(pose.model * glm::vec4(x.position[0], x.position[1], x.position[2], 1.0f));
              s.direction = glm::mat3(pose.model) * glm::vec3(x.direction[0], x.direction[1], x.direction[2]);
              s.velocity = forward * cars[i].speed;
              s.acceleration = cars[i].acceleration;
              s.size = x.size;
              s.rate = x.rate[0];
              s.magnitude = x.magnitude[0];
              s.dispersion = x.dispersion;
              s.mass = x.mass;
              s.colour = x.colour;
              s.texture = texture;
            }
          }
        }
        benchmark::DoNotOptimize(inline_sources.data());
      });
  if (sources.size() != kTrains * kDiesels * 2 || inline_sources.size() != sources.size())
    state.SkipWithError("not every outlet smoked");
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(sources.size()));
}
BENCHMARK(BM_smoke_and_inline)->Name("smoke_and_inline")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
