// The car lights' frame: the lights' update over 200 traffic trains of 15 cars with four lights each
// (two glows, two beams), against the same lights switched and faded by consist_car_values and
// Ramp::step alone. And the world the locomotive DLLs are given: feed_world for a train on a
// 60 km line with an item every 5 m (1000 within the 5000 m each way), against the two track
// scans it makes, alone. Each pair is taken in turn.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench_in_turn.h"
#include "bench_item_line.h"
#include "bench_stacked_trains.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/car_lights.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/signals/signal_units.h"

namespace {

using namespace tarvelo;

constexpr int kTrains = 200;
constexpr int kCars = 15;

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

struct Trains {
  Trains() : root("bench-train-lights") {
    bench::write_long_consist(root, kCars, 1, "DemoLoco DemoLoco");
    placed = std::make_unique<bench::StackedTrains>(root, 9, kTrains);
    view = placed->view.get();
    // Every car's lights: its definitions are shared, so each is given them once.
    for (auto& definition : view->consists.definitions_for_tests())
      definition->lights = {bench_light(0, 0, 6.0f), bench_light(0, 1, -6.0f), bench_light(1, 0, 6.0f),
                            bench_light(1, 3, -6.0f)};
    for (viewer::TrainModel::Unit& unit : view->units) unit.role = viewer::kRoleAi;
    const viewer::CarPose pose = view->car_pose(view->player_unit(), 0, true);
    viewpoint = glm::vec3(pose.model * glm::vec4(0.0f, 2.5f, 30.0f, 1.0f));
  }

  demo::ScratchDemoRoot root;
  std::unique_ptr<bench::StackedTrains> placed;
  viewer::TrainModel* view = nullptr;
  glm::vec3 viewpoint{0.0f};
};

Trains& trains() {
  static Trains shared;
  return shared;
}

std::int64_t light_count(const viewer::TrainModel& view) {
  std::int64_t n = 0;
  for (const viewer::TrainModel::Unit& unit : view.units)
    for (const viewer::ViewCar& car : unit.cars)
      n += static_cast<std::int64_t>(car.definition->lights.size());
  return n;
}

// The lights' update, and the same lights switched and faded with nothing placed or drawn, in turn.
void BM_lights_and_alone(benchmark::State& state) {
  Trains& t = trains();
  if (t.view->units.size() != kTrains) state.SkipWithError("not every train was placed");
  std::vector<std::vector<std::vector<simulation::Ramp>>> ramps(t.view->units.size());
  for (std::size_t u = 0; u < t.view->units.size(); ++u)
    for (const viewer::ViewCar& car : t.view->units[u].cars)
      ramps[u].emplace_back(car.definition->lights.size());
  const simulation::LightEnvironment environment;
  bench::in_turn(
      state, "update_lights_ns",
      [&] {
        t.view->lights.update(*t.view, 0.02f, t.viewpoint);
        benchmark::DoNotOptimize(t.view->lights.glows().data());
      },
      "lights_alone_ns",
      [&] {
        for (std::size_t u = 0; u < t.view->units.size(); ++u) {
          const viewer::TrainModel::Unit& unit = t.view->units[u];
          for (std::size_t k = 0; k < unit.cars.size(); ++k) {
            const std::vector<formats::WagonLights>& lights = unit.cars[k].definition->lights;
            const std::vector<bool> on =
                simulation::consist_car_values(lights, k, unit.cars.size(), 2, false, false, environment);
            for (std::size_t i = 0; i < lights.size(); ++i) ramps[u][k][i].step(lights[i], on[i], 0.02f);
          }
        }
        benchmark::DoNotOptimize(ramps.data());
      });
  if (t.view->lights.glows().empty() || t.view->lights.beams().empty())
    state.SkipWithError("nothing was lit");
  state.SetItemsProcessed(state.iterations() * light_count(*t.view));
}
BENCHMARK(BM_lights_and_alone)->Name("lights_and_alone")->Unit(benchmark::kMicrosecond);

// --- The DLLs' world. ---

constexpr int kSections = 600;      // of 100 m
constexpr double kItemSpacing = 5;  // m
constexpr double kFront = 30000;    // m along the line

struct DllWorld {
  std::unique_ptr<simulation::TrackNetwork> network =
      bench::item_line(kSections, formats::TrackItemKind::Siding, kItemSpacing / 2, kItemSpacing);
  formats::WagonDefinition wagon;
  std::unique_ptr<viewer::TrainModel> view;
  DllWorld() {
    wagon.type = formats::WagonType::engine;
    wagon.length = 20.0f;
    wagon.mass = 80000;
    view = std::make_unique<viewer::TrainModel>(nullptr, *core::VirtualPath::parse("ROUTES/Bench"),
                                                formats::RoutePosition{}, network.get());
    viewer::TrainModel::Unit unit;
    unit.train = std::make_unique<simulation::Train>(
        std::vector<simulation::Train::CarSpec>(3, simulation::Train::CarSpec{&wagon, 0, 0, {}}),
        simulation::TrainSettings{});
    unit.train->put_on_track(network.get(), 2, kFront, true);
    for (int c = 0; c < 3; ++c) {
      viewer::TrainModel::Car car;
      car.definition = &wagon;
      car.id = static_cast<std::uint32_t>(c + 1);
      unit.cars.push_back(std::move(car));
    }
    unit.role = viewer::kRoleDriven;
    view->units.push_back(std::move(unit));
    view->dlls.install_for_tests(std::make_unique<viewer::LegacyDlls>());
  }
};

DllWorld& dll_world() {
  static DllWorld shared;
  return shared;
}

// feed_world, and the scans ahead of the rear and behind it alone with their items kept in a
// list, in turn.
void BM_feed_and_look_ahead(benchmark::State& state) {
  DllWorld& w = dll_world();
  if (!w.view->player_unit().train->rear()) {
    state.SkipWithError("the train is not on the line");
    return;
  }
  const simulation::Train& train = *w.view->player_unit().train;
  const simulation::TrackTraveller rear = *train.rear();
  const double length = train.length();
  std::vector<simulation::LookAheadItem> found;
  bench::in_turn(
      state, "feed_world_ns",
      [&] {
        w.view->feed_world();
        benchmark::DoNotOptimize(w.view->dlls.set()->world.items_ahead.data());
      },
      "look_ahead_alone_ns",
      [&] {
        found.clear();
        for (const bool ahead : {true, false}) {
          const simulation::LookAhead scan =
              simulation::look_ahead(*w.network, rear.node, rear.offset, ahead ? rear.forward : !rear.forward,
                                     ahead ? length + 5000.0 : 5000.0, viewer::non_signal_item, 100000);
          found.insert(found.end(), scan.items.begin(), scan.items.end());
        }
        benchmark::DoNotOptimize(found.data());
      });
  const std::size_t items = w.view->dlls.set()->world.items_ahead.size();
  if (items < 2000) state.SkipWithError("fewer items than the line holds each way");
  state.counters["items"] = static_cast<double>(items);
  state.counters["items_alone"] = static_cast<double>(found.size());
}
BENCHMARK(BM_feed_and_look_ahead)->Name("feed_and_look_ahead")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
