// The activity world's share of a frame: whether every car of a train reaches a place (5 trains of
// 100 cars) against the same segment distances inline, and one traffic run over 400 waiting
// starts, 1000 held block points and 50 traffic trains against the due test and key lookups in
// one plain loop.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "bench_in_turn.h"
#include "bench_stacked_trains.h"
#include "tarvelo/formats/activities/activity.h"

namespace {

using namespace tarvelo;

constexpr int kTrains = 5;
constexpr int kCars = 100;
constexpr int kStarts = 400;
constexpr int kBlockPoints = 1000;
constexpr int kTraffic = 50;
constexpr double kClock = 36000;

struct LongTrains {
  LongTrains() : root("bench-activity-reach") {
    bench::write_long_consist(root, kCars, 1, "DemoLoco DemoLoco");
    placed = std::make_unique<bench::StackedTrains>(root, 4, kTrains);  // over node 2 behind it
    for (std::size_t i = 0; i < placed->view->units.size(); ++i) placed->view->units[i].activity_id = i + 1;
    const auto& first = placed->view->player_unit().current_positions[0][0];
    // Far enough to the side that every car is within reach: the whole train is looked at.
    place = {first.tile_x, first.tile_z, first.x + 5.0, first.y, first.z};
  }
  demo::ScratchDemoRoot root;
  std::unique_ptr<bench::StackedTrains> placed;
  formats::RoutePosition place;
};

void BM_reaches_place(benchmark::State& state) {
  LongTrains trains;
  const viewer::TrainModel& view = *trains.placed->view;
  for (auto _ : state)
    for (std::uint64_t id = 1; id <= kTrains; ++id)
      benchmark::DoNotOptimize(view.train_reaches_place(id, trains.place, 2000.0, "wagon_all"));
  state.SetItemsProcessed(state.iterations() * kTrains * kCars);
}
BENCHMARK(BM_reaches_place)->Name("reaches_place")->Unit(benchmark::kMicrosecond);

void BM_inline_segments(benchmark::State& state) {
  LongTrains trains;
  const viewer::TrainModel& view = *trains.placed->view;
  const formats::RoutePosition& p = trains.place;
  for (auto _ : state) {
    for (const viewer::TrainModel::Unit& unit : view.units) {
      bool all = true;
      for (const viewer::CarTrackPose& pose : unit.current_positions) {
        const double ax = (pose[0].tile_x - p.tile_x) * 2048.0 + pose[0].x - p.x;
        const double az = (pose[0].tile_z - p.tile_z) * 2048.0 + pose[0].z - p.z;
        const double sx = (pose[1].tile_x - p.tile_x) * 2048.0 + pose[1].x - p.x - ax;
        const double sz = (pose[1].tile_z - p.tile_z) * 2048.0 + pose[1].z - p.z - az;
        const double length2 = sx * sx + sz * sz;
        const double t = length2 < 1e-6 ? 0.0 : std::clamp(-(ax * sx + az * sz) / length2, 0.0, 1.0);
        all = all && std::hypot(ax + t * sx, az + t * sz) <= 2000.0;
      }
      benchmark::DoNotOptimize(all);
    }
  }
  state.SetItemsProcessed(state.iterations() * kTrains * kCars);
}
BENCHMARK(BM_inline_segments)->Name("inline_segments")->Unit(benchmark::kMicrosecond);

// An activity whose starts are all an hour off and whose block points wait for a later time, over
// 50 traffic trains that stand at their places without a path.
struct Traffic {
  Traffic() : root("bench-activity-traffic") {
    bench::write_long_consist(root, 2, 1, "DemoLoco DemoLoco");
    placed = std::make_unique<bench::StackedTrains>(root, 2, 1);
    viewer::TrainModel& v = *placed->view;
    v.player_unit().role = viewer::kRoleDriven;
    for (int i = 0; i < kTraffic; ++i)
      if (!v.place_consist("Demo_Light", {2, 300, true}, viewer::kRoleStanding).empty())
        throw std::runtime_error("place");
    for (std::size_t i = 1; i < v.units.size(); ++i) {
      v.units[i].is_traffic = true;
      v.units[i].activity_id = 2 | (std::uint64_t{i} << 32);
    }
    auto activity = std::make_shared<formats::Activity>();
    formats::ActivityService& service = activity->services.emplace_back();
    service.id = 2;
    service.block_points.resize(kBlockPoints);
    for (int i = 0; i < kBlockPoints; ++i) {
      service.block_points[i].id = i + 1;
      service.block_points[i].release_on_time = static_cast<std::int32_t>(kClock + 7200);
    }
    v.activity_run.set_activity_for_tests(activity);
    for (const formats::ActivityBlockPoint& point : activity->services[0].block_points) {
      v.activity_run.add_block_point({2, &point, 0});
      v.traffic_control->set_block_point(viewer::block_point_key(2, point.id), 1, 0);
    }
    for (int i = 0; i < kStarts; ++i)
      v.activity_run.add_traffic_start({2, 1000 + i, static_cast<std::uint32_t>(kClock + 3600), 0, 0, 0, 0});
    v.day.set_time_of_day(kClock);
    v.activity_run.mark_status_told(kClock);  // no status lines in the runs
    view = &v;
  }
  demo::ScratchDemoRoot root;
  std::unique_ptr<bench::StackedTrains> placed;
  viewer::TrainModel* view = nullptr;
};

// The due test and the key lookups of a traffic run in one plain loop.
std::size_t plain_scan(const viewer::TrainModel& view) {
  const simulation::TrafficControl& control = *view.traffic_control;
  std::size_t due = 0, held = 0, runs = 0;
  for (const viewer::TrafficStart& start : view.activity_run.traffic_starts()) {
    const double since = std::fmod(view.day.time_of_day() - start.start_time + 129600.0, 86400.0) - 43200.0;
    due += !start.started && since >= 0;
  }
  for (const viewer::ActivityBlockPoint& point : view.activity_run.block_points()) {
    const std::uint32_t key = viewer::block_point_key(2, point.point->id);
    held +=
        control.block_point_holds(key) && point.point->release_on_time &&
        std::fmod(view.day.time_of_day() - *point.point->release_on_time + 129600.0, 86400.0) - 43200.0 < 0;
  }
  for (const viewer::TrainModel::Unit& unit : view.units)
    runs += unit.is_traffic && control.progress(unit.train->id()) != nullptr;
  return due + held + runs;
}

// The run and its plain loop in turn over the same traffic, so that both meet the machine's swings.
void BM_traffic_and_plain_scan(benchmark::State& state) {
  Traffic traffic;
  bench::in_turn(
      state, "run_traffic_ns", [&] { traffic.view->activity_run.run_traffic(*traffic.view); },
      "plain_scan_ns", [&] { benchmark::DoNotOptimize(plain_scan(*traffic.view)); });
}
BENCHMARK(BM_traffic_and_plain_scan)->Name("traffic_and_plain_scan")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
