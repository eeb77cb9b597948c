// The train step per car on a generated 100 km line at 20 m/s: 100 and 1000 cars with eight
// coupler sub-steps and every body on its own sway model over laid rail joints; the anchor in
// the same run is the cheapest step the simulator offers, one sub-step and the simple swing.
// The counter us_per_car_step is the figure to read: real time for 1000 cars on one core is
// 50 us a car.
//
// Then the train view's step of all its trains (step_trains: 50 Units of 20 cars a kilometre
// apart on the line, 10 of them ai) against the same trains through the simulation's calls
// alone (bare_steps: contacts, the traffic plan and driver, the step and its events), the two in
// turn. The view's own share should stay within a fifth of the bare work.

#include <benchmark/benchmark.h>

#include "bench_in_turn.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/train_model.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "tarvelo/simulation/trains/train.h"

namespace {

using namespace tarvelo;
using namespace tarvelo::simulation;

constexpr uint32_t kNodes = 100;  // 1 km each, joined end to start
constexpr int kSectionsPerNode = 10;

std::unique_ptr<TrackNetwork> generated_line() {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100.0f, 0, 0, false, false};
  formats::TrackDatabase db;
  db.nodes.resize(kNodes + 3);
  const uint32_t first = 2, last = first + kNodes - 1;
  auto& start = db.nodes[1];
  start.index = 1;
  start.kind = formats::kTrackEndNode;
  start.pins = {{first, 1}};
  for (uint32_t n = first; n <= last; ++n) {
    auto& node = db.nodes[n];
    node.index = n;
    node.kind = formats::kTrackVectorNode;
    for (int s = 0; s < kSectionsPerNode; ++s) {
      formats::TrackVectorSection v;
      v.section = v.shape = 1;
      const double along = (n - first) * 1000.0 + 100.0 * s;
      const double tile = static_cast<int>((along + 1024.0) / 2048.0);
      v.tile_z = static_cast<int32_t>(tile);
      v.z = static_cast<float>(along - tile * 2048.0);
      node.sections.push_back(v);
    }
    node.pins = {{n == first ? 1u : n - 1, 0u}, {n == last ? last + 1 : n + 1, 1}};
  }
  auto& end = db.nodes[last + 1];
  end.index = last + 1;
  end.kind = formats::kTrackEndNode;
  end.pins = {{last, 0}};
  return build_track_network(std::move(db), std::move(sections));
}

formats::WagonDefinition wagon() {
  formats::WagonDefinition w;
  w.type = formats::WagonType::freight;
  w.length = 14;
  w.width = 3;
  w.mass = 30000;
  w.wheel_radius = 0.46f;
  w.num_wheels = 4;
  formats::Coupling c;
  c.stiffness = {1e6f, 5e6f};
  c.damping = {1e6f, 1e6f};
  c.break_force = {1e7f, 1e7f};
  c.r0 = {0.1f, 0.3f};
  w.couplings = {c, c};
  w.friction = {0, 1, 0, 0, 0};
  w.brakes.system = formats::BrakeEquipment::air_single_pipe;
  w.brakes.triple_valve_ratio = 2.5f;
  w.brakes.cylinder_pressure_for_max_force = 4.36f;
  w.brakes.max_brake_force = 150000;
  return w;
}

void train_step(benchmark::State& state) {
  const auto cars = static_cast<size_t>(state.range(0));
  TrainSettings settings;
  settings.coupler_substeps = static_cast<uint32_t>(state.range(1));
  settings.body_motion = static_cast<uint8_t>(state.range(2));
  const auto net = generated_line();
  net->set_rail_joints(settings.body_motion == 0 ? 1 : 0);
  const formats::WagonDefinition type = wagon();
  Train train(std::vector<Train::CarSpec>(cars, Train::CarSpec{&type, 0, 0, {}}), settings);
  const uint32_t last = 2 + kNodes - 1;
  auto place = [&] {
    train.put_on_track(net.get(), 30, 0, true);
    train.add_speed(20);
  };
  place();
  std::chrono::steady_clock::duration stepping{};
  for (auto _ : state) {
    const auto begin = std::chrono::steady_clock::now();
    train.step();
    stepping += std::chrono::steady_clock::now() - begin;
    if (train.front()->node >= last - 2) {
      state.PauseTiming();
      place();
      state.ResumeTiming();
    }
  }
  const double us = std::chrono::duration<double, std::micro>(stepping).count();
  state.counters["us_per_car_step"] =
      us / (static_cast<double>(state.iterations()) * static_cast<double>(cars));
  benchmark::DoNotOptimize(train.cars()[0].speed);
}

// cars, sub-steps, body motion (0: per-body sway, 1: simple swing)
BENCHMARK(train_step)
    ->ArgNames({"cars", "substeps", "swing"})
    ->Args({100, 8, 0})
    ->Args({100, 1, 1})
    ->Args({1000, 8, 0})
    ->Args({1000, 1, 1})
    ->Unit(benchmark::kMicrosecond);

constexpr std::size_t kUnits = 50, kUnitCars = 20, kAiUnits = 10;

// The Units on nodes 10 and on, one a node, all rolling north at 10 m/s; every fifth is ai.
struct ViewTrains {
  ViewTrains() : net(generated_line()), type(wagon()) {
    net->set_rail_joints(1);
    view = std::make_unique<viewer::TrainModel>(nullptr, core::VirtualPath{}, formats::RoutePosition{},
                                                net.get());
    for (std::size_t u = 0; u < kUnits; ++u) {
      viewer::TrainModel::Unit unit;
      unit.train = std::make_unique<Train>(
          std::vector<Train::CarSpec>(kUnitCars, Train::CarSpec{&type, 0, 0, {}}), TrainSettings{});
      unit.cars.resize(kUnitCars);
      for (viewer::TrainModel::Car& car : unit.cars) car.definition = &type;
      unit.role = u == 0 ? viewer::kRoleDriven : u % 5 == 1 ? viewer::kRoleAi : viewer::kRoleStanding;
      if (unit.role == viewer::kRoleAi)
        unit.traffic_driver = std::make_unique<TrafficDriver>(TrafficParams{});
      view->units.push_back(std::move(unit));
    }
    place();
  }
  void place() {
    for (std::size_t u = 0; u < kUnits; ++u) {
      Train& train = *view->units[u].train;
      train.put_on_track(net.get(), static_cast<uint32_t>(10 + u), 500, true);
      train.set_asleep(false);
      train.add_speed(10 - train.cars()[0].speed);
    }
  }
  // Back to the start before the last train reaches the end of the line.
  void keep_on_line() {
    if (view->units.back().train->front()->node < 2 + kNodes - 4) return;
    place();
  }

  std::unique_ptr<TrackNetwork> net;
  formats::WagonDefinition type;
  std::unique_ptr<viewer::TrainModel> view;
};

// The view's step and the bare calls in turn, each on trains of its own. Both sets go back to
// the start outside the timing, after the view's turn. Counters: step_trains_ns and
// bare_steps_ns, a step of all trains each.
void step_trains(benchmark::State& state) {
  ViewTrains trains, bare;
  viewer::TrainModel& view = *bare.view;
  std::vector<Train*> all;
  for (const viewer::TrainModel::Unit& unit : view.units) all.push_back(unit.train.get());
  const std::vector<uint8_t> remote(all.size(), 0);
  tarvelo::bench::in_turn(
      state, "step_trains_ns", [&] { trains.view->step_trains(); }, "bare_steps_ns",
      [&] {
        benchmark::DoNotOptimize(collide_trains(all, remote));
        for (viewer::TrainModel::Unit& unit : view.units) {
          if (!unit.traffic_driver) continue;
          const TargetPlan plan =
              plan_train_target(*unit.train, *view.traffic_control, nullptr, view.speed_limits.get(),
                                TrainCategory::freight, *unit.traffic_driver, unit.station_wait, all);
          unit.traffic_driver->control(0.05, *unit.train, plan);
        }
        for (Train* train : all) {
          train->step();
          benchmark::DoNotOptimize(take_train_events(*train));
        }
      },
      [&] {
        trains.keep_on_line();
        bare.keep_on_line();
      });
  state.counters["units"] = static_cast<double>(trains.view->units.size());
  state.counters["ai"] = static_cast<double>(kAiUnits);
}

BENCHMARK(step_trains)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
