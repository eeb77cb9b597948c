// The car menu's pick under the cursor: the menu's pick over 100 Units of 40 standing cars with
// the cursor in the middle of the view, against the same work written inline (car_pose of every
// car, then the projection and score of its two couplings and two bogies), the two in turn.

#include <benchmark/benchmark.h>

#include "bench_in_turn.h"
#include "bench_own_home.h"

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "core/train_model.h"

namespace {

using namespace tarvelo;

constexpr int kUnits = 100;
constexpr int kCars = 40;
constexpr float kLength = 14.0f;
constexpr float kWidth = 3.0f;

formats::WagonDefinition& wagon() {
  static formats::WagonDefinition w = [] {
    formats::WagonDefinition d;
    d.type = formats::WagonType::freight;
    d.length = kLength;
    d.width = kWidth;
    d.mass = 30000;
    d.brakes.equipment = 0x0B;
    d.brakes.system = 0x01;
    d.brakes.max_brake_force = 50000;
    return d;
  }();
  return w;
}

// Parallel tracks 6 m apart running north, in the origin's tile (5, -3).
simulation::WorldPose on_track(int unit, double s) {
  simulation::WorldPose p;
  p.tile_x = 5;
  p.tile_z = -3;
  p.x = 100.0 + 6.0 * unit;
  p.y = 40.0;
  p.z = s;
  return p;
}

std::unique_ptr<viewer::TrainModel> view_with_trains() {
  auto view = std::make_unique<viewer::TrainModel>(nullptr, *core::VirtualPath::parse("ROUTES/Bench"),
                                                   formats::RoutePosition{5, -3, 200, 10, 300}, nullptr);
  for (int u = 0; u < kUnits; ++u) {
    viewer::TrainModel::Unit unit;
    unit.train = std::make_unique<simulation::Train>(
        std::vector<simulation::Train::CarSpec>(kCars, simulation::Train::CarSpec{&wagon(), 0, 0, {}}),
        simulation::TrainSettings{});
    for (int c = 0; c < kCars; ++c) {
      viewer::TrainModel::Car car;
      car.definition = &wagon();
      unit.cars.push_back(std::move(car));
      const double middle = (kLength + 0.5) * (kCars - c);
      const viewer::CarTrackPose pose = {on_track(u, middle + 0.35 * kLength),
                                         on_track(u, middle - 0.35 * kLength)};
      unit.previous_positions.push_back(pose);
      unit.current_positions.push_back(pose);
    }
    view->units.push_back(std::move(unit));
  }
  return view;
}

// 2.5 m beside the middle Unit's joint between cars 20 and 21, looking at it across the tracks.
struct Camera {
  glm::vec3 eye{202.5f, 31.3f, -17.25f};
  glm::mat4 view_projection =
      glm::perspective(1.0471976f, 16.0f / 9.0f, 0.1f, 10000.0f) *
      glm::lookAt(glm::vec3(202.5f, 31.3f, -17.25f), {200.0f, 31.3f, -17.25f}, {0, 1, 0});
};

// The pick and its inline anchor in turn, each on a view of its own. Counters: pick_car_part_ns
// and inline_pick_ns, a pick each.
void BM_pick_car_part(benchmark::State& state) {
  const auto view = view_with_trains();
  const auto inline_view = view_with_trains();
  const Camera camera;
  tarvelo::bench::in_turn(
      state, "pick_car_part_ns",
      [&] {
        view->car_menu.close();
        view->car_menu.pick(*view, camera.eye, camera.view_projection, glm::vec2(0.0f));
        benchmark::DoNotOptimize(view->car_menu.target());
      },
      "inline_pick_ns",
      [&] {
        float best = 1e9f;
        std::size_t best_car = 0;
        const auto score = [&](const glm::vec3& point, float reach, std::size_t id) {
          const float d = glm::distance(point, camera.eye);
          if (!(d < reach)) return;
          const glm::vec4 clip = camera.view_projection * glm::vec4(point, 1.0f);
          if (!(clip.w > 0) || !(std::abs(clip.x) <= clip.w) || !(std::abs(clip.y) <= clip.w)) return;
          const float s = glm::length(glm::vec2(clip.x, clip.y) / clip.w) + 0.01f * d;
          if (s < best) {
            best = s;
            best_car = id;
          }
        };
        for (const auto& unit : inline_view->units) {
          for (std::size_t c = 0; c < unit.cars.size(); ++c) {
            const viewer::CarPose pose = inline_view->car_pose(unit, c, false);
            if (!pose.valid) continue;
            const glm::vec3 position(pose.model[3]), up(pose.model[1]), forward(pose.model[2]);
            for (const float s : {1.0f, -1.0f}) score(position + up + s * kLength / 2 * forward, 5.0f, c);
            for (const float s : {1.0f, -1.0f}) score(position + s * kLength / 4 * forward, 2 * kWidth, c);
          }
        }
        benchmark::DoNotOptimize(best);
        benchmark::DoNotOptimize(best_car);
      });
  if (!view->car_menu.is_open()) state.SkipWithError("nothing was picked");
  state.SetItemsProcessed(state.iterations() * kUnits * kCars);
}
BENCHMARK(BM_pick_car_part)->Name("pick_car_part");

}  // namespace

int main(int argc, char** argv) {
  return tarvelo::bench::run_in_own_home(argc, argv, "tarvelo-bench-car-menu");
}
