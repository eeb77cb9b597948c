// The car lights' frame: update_lights over 200 traffic trains of 15 cars with four lights each
// (two glows, two beams), against the same lights switched and faded by consist_car_values and
// Ramp::step alone.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench_stacked_trains.h"
#include "tarvelo/simulation/trains/car_lights.h"

namespace {

using namespace tarvelo;

constexpr int kTrains = 200;
constexpr int kCars = 15;
constexpr int kLights = 4;

// Each light has a single state, and type 0 gets a small radius where the other type gets a long
// one.
formats::WagonLights bench_light(std::uint8_t type, std::uint8_t unit, float z) {
  formats::WagonLights l;
  l.type = type;
  l.unit = unit;
  l.fade_in = 1.0f;
  l.fade_out = 1.0f;
  formats::WagonLights::State s;
  s.position = {0.0f, 2.5f, z};
  s.radius = type == 0 ? 0.5f : 80.0f;
  s.angle = 15.0f;
  l.states.push_back(s);
  return l;
}

// root is declared before placed because the trains are made from its folder and must be gone
// before it is. The consist has to be written before StackedTrains is built from it. view is only
// borrowed from placed.
struct Trains {
  Trains() : root("bench-train-lights") {
    bench::write_long_consist(root, kCars, 1, "DemoLoco DemoLoco");
    placed = std::make_unique<bench::StackedTrains>(root, 9, kTrains);
    view = placed->view.get();
    // Every car's lights: its definitions are shared, so each is given them once.
    for (auto& definition : view->wagon_definitions)
      definition->lights = {bench_light(0, 0, 6.0f), bench_light(0, 1, -6.0f), bench_light(1, 0, 6.0f),
                            bench_light(1, 3, -6.0f)};
    for (viewer::TrainView::Unit& unit : view->units) unit.role = viewer::kRoleAi;
    // The viewpoint is fixed in the first car's own space and then taken to the world, with w = 1
    // so that the car's position counts. At z = 30 it lies 24 beyond the lights at z = 6.
    const viewer::CarPose pose = view->car_pose(view->units[0], 0, true);
    viewpoint = glm::vec3(pose.model * glm::vec4(0.0f, 2.5f, 30.0f, 1.0f));
  }

  demo::ScratchDemoRoot root;
  std::unique_ptr<bench::StackedTrains> placed;
  viewer::TrainView* view = nullptr;
  glm::vec3 viewpoint{0.0f};
};

// Shared by both cases, so they see the same cars and lights, and placing the trains stays out of
// both times.
Trains& trains() {
  static Trains shared;
  return shared;
}

// Counts a definition's lights once for every car that uses it, as each car's lights are worked
// separately.
std::int64_t light_count(const viewer::TrainView& view) {
  std::int64_t n = 0;
  for (const viewer::TrainView::Unit& unit : view.units)
    for (const viewer::ViewCar& car : unit.cars)
      n += static_cast<std::int64_t>(car.definition->lights.size());
  return n;
}

void BM_update_lights(benchmark::State& state) {
  Trains& t = trains();
  // With fewer trains the frame would merely look faster, so the count is checked first.
  if (t.view->units.size() != kTrains) state.SkipWithError("not every train was placed");
  for (auto _ : state) {
    t.view->update_lights(0.02f, t.viewpoint);
    benchmark::DoNotOptimize(t.view->light_sprites.data());
  }
  // Glows and beams must both have come out, or the time would stand for less work than the case
  // claims.
  if (t.view->light_sprites.empty() || t.view->light_cones.empty()) state.SkipWithError("nothing was lit");
  state.SetItemsProcessed(state.iterations() * light_count(*t.view));
}
BENCHMARK(BM_update_lights)->Name("update_lights")->Unit(benchmark::kMicrosecond);

// The same lights switched and faded, with nothing placed or drawn.
void BM_lights_alone(benchmark::State& state) {
  Trains& t = trains();
  // Indexed by unit, car and light. The ramps live outside the timed loop so that each fade
  // carries on from the frame before; emplace_back with a size makes a car's whole row of default
  // ramps.
  std::vector<std::vector<std::vector<simulation::Ramp>>> ramps(t.view->units.size());
  for (std::size_t u = 0; u < t.view->units.size(); ++u)
    for (const viewer::ViewCar& car : t.view->units[u].cars)
      ramps[u].emplace_back(car.definition->lights.size());
  const simulation::LightEnvironment environment;
  for (auto _ : state) {
    for (std::size_t u = 0; u < t.view->units.size(); ++u) {
      const viewer::TrainView::Unit& unit = t.view->units[u];
      for (std::size_t k = 0; k < unit.cars.size(); ++k) {
        const std::vector<formats::WagonLights>& lights = unit.cars[k].definition->lights;
        // The lights are switched for a whole car at once, from its place k among the unit's cars;
        // on[i] belongs to lights[i], which the loop below relies on.
        const std::vector<bool> on =
            simulation::consist_car_values(lights, k, unit.cars.size(), 2, false, false, environment);
        for (std::size_t i = 0; i < lights.size(); ++i) ramps[u][k][i].step(lights[i], on[i], 0.02f);
      }
    }
    benchmark::DoNotOptimize(ramps.data());
  }
  // The same item count as in the other case, so the two rates per light compare directly.
  state.SetItemsProcessed(state.iterations() * light_count(*t.view));
}
BENCHMARK(BM_lights_alone)->Name("lights_alone")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
