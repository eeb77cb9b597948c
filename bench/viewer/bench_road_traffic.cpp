// A frame of road traffic: 200 cars on ten stretches of 7980 m move and are posed for drawing. The
// anchor makes the same two bare traveller moves per car that the poses are made of, so the
// rest (following, zones, crossings) reads against the least a frame can cost.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_in_turn.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/scenes/roads/road_traffic.h"

namespace {

using namespace tarvelo;

constexpr int kStretches = 10;
constexpr int kCarsEach = 20;

// Ten parallel roads of 8.1 km, a 100 m curve of 200 m radius every kilometre.
std::unique_ptr<simulation::TrackNetwork> roads() {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100, 0, 0, false, false};
  sections.sections[2] = formats::TrackSection{
      2, 1.435f, formats::track_curve_length(200, 28.6479f), 200, 28.6479f, true, false};
  formats::TrackDatabase db;
  db.nodes.resize(1 + 3 * kStretches);
  for (int r = 0; r < kStretches; ++r) {
    const uint32_t first = uint32_t(1 + 3 * r), node = first + 1, last = first + 2;
    formats::TrackNode& road = db.nodes[node];
    road.index = node;
    road.kind = formats::kTrackVectorNode;
    double along = 0;
    for (int s = 0; s < 81; ++s) {
      formats::TrackVectorSection v;
      v.section = v.shape = s % 10 == 5 ? 2 : 1;
      v.tile_z = int32_t(std::floor((along + 1024) / 2048));
      v.z = float(along - v.tile_z * 2048.0);
      v.x = float(50 * r);
      road.sections.push_back(v);
      along += sections.find_section(v.section)->length;
    }
    for (const float at : {10.0f, 7990.0f}) {
      formats::TrackItem item;
      item.id = uint32_t(db.items.size());
      item.distance = at;
      road.item_refs.push_back(item.id);
      db.items.push_back(item);
    }
    road.pins = {{first, 1}, {last, 1}};
    for (uint32_t end : {first, last}) {
      db.nodes[end].index = end;
      db.nodes[end].kind = formats::kTrackEndNode;
      db.nodes[end].pins = {{node, end == first ? 1u : 0u}};
    }
  }
  return simulation::build_track_network(std::move(db), std::move(sections));
}

struct Scene {
  std::unique_ptr<viewer::RoadTraffic> traffic;
  std::vector<viewer::RoadTraffic::Spawner> spawners;
  Scene() {
    formats::CarSpawnerList types;
    formats::CarSpawnerItem car;
    car.shape = "car.s";
    car.length = 4;
    types.items = {car, car};
    traffic = std::make_unique<viewer::RoadTraffic>(std::make_shared<core::Vfs>(),
                                                    *core::VirtualPath::parse("ROUTES/Bench"),
                                                    formats::RoutePosition{}, roads(), std::move(types));
    for (int r = 0; r < kStretches; ++r) {
      viewer::RoadTraffic::Spawner s;
      s.placement.road_items = {uint32_t(2 * r), uint32_t(2 * r + 1)};
      s.placement.car_average_speed = 20;
      traffic->prepare(s);
      if (s.inactive) std::abort();
      for (int c = 0; c < kCarsEach; ++c) {
        viewer::RoadTraffic::Car spawned;
        spawned.type = uint64_t(c % 2);
        spawned.length = 4;
        spawned.position = 7800.0 - c * 390.0;
        spawned.speed = spawned.cruise_speed = 15.0f + float(c % 5);
        s.cars.push_back(spawned);
      }
      spawners.push_back(std::move(s));
    }
  }
};

// Each car's two ends moved from its stretch's start as a traveller, the anchor.
float traveller_moves(const Scene& scene) {
  float sum = 0;
  for (const viewer::RoadTraffic::Spawner& s : scene.spawners)
    for (const viewer::RoadTraffic::Car& car : s.cars) {
      simulation::TrackTraveller front = s.start, rear = s.start;
      front.move(car.position, simulation::JunctionMode::plain, simulation::kNoHolder);
      rear.move(car.position - car.length, simulation::JunctionMode::plain, simulation::kNoHolder);
      sum += float(front.pose().z - rear.pose().z);
    }
  return sum;
}

// The traffic's frame and the anchor over another copy of the scene, in turn.
void BM_RoadTrafficFrame(benchmark::State& state) {
  Scene scene, anchor;
  const std::vector<viewer::RoadTraffic::Spawner> start = scene.spawners;
  int frames = 0;
  tarvelo::bench::in_turn(
      state, "frame_ns",
      [&] {
        if (++frames % 200 == 0) scene.spawners = start;  // keep the cars on their stretches
        float sum = 0;
        for (viewer::RoadTraffic::Spawner& s : scene.spawners) {
          scene.traffic->move_cars(s, 1.0f / 60, nullptr);
          for (const viewer::RoadTraffic::Car& car : s.cars)
            if (const auto pose = scene.traffic->car_pose(s, car)) sum += (*pose)[3].z;
        }
        benchmark::DoNotOptimize(sum);
      },
      "anchor_ns", [&] { benchmark::DoNotOptimize(traveller_moves(anchor)); });
}
BENCHMARK(BM_RoadTrafficFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
