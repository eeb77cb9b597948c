// The pose of every car, as drawing asks for it each frame: the view's car_pose over 5 Units of
// 100 cars on a curve, with and without sway, against the same matrix chain written inline over
// the same Units. A counting allocator checks that no pose allocates.

#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "bench_own_home.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "core/train_model.h"

namespace {

using namespace tarvelo;

// Builds a view full of standing poses and times turning them into car matrices, once through
// car_pose and once through the same steps spelled out. Both cases call view_with_trains for a
// view of their own, so their input is equal. For each car the view holds two bogie points and a
// body motion at the previous and the current step, and a pose blends the two steps by the step
// time. The vectors of a Unit run in parallel and are read with one car index.
constexpr int kUnits = 5;
constexpr int kCars = 100;
constexpr float kLength = 14.0f;
constexpr double kRadius = 1200.0;  // the curve the trains stand on

// Train specs and cars take the address of this one static definition, so it outlives every view
// built here.
formats::WagonDefinition& wagon() {
  static formats::WagonDefinition w = [] {
    formats::WagonDefinition d;
    d.type = formats::WagonType::freight;
    d.length = kLength;
    d.mass = 30000;
    return d;
  }();
  return w;
}

// A point at arc length s of the curve, near the origin's tile (5, -3).
simulation::WorldPose on_curve(double s, double offset_x) {
  // The curve starts along +z and bends towards +x: s = 600 gives a = 0.5, x = 146.9 and z = 575.3
  // before the offset.
  const double a = s / kRadius;
  const double x = offset_x + kRadius * (1.0 - std::cos(a)), z = kRadius * std::sin(a);
  simulation::WorldPose p;
  p.tile_x = 5 + static_cast<int>(std::floor(x / 2048.0));
  // floor, not truncation, keeps the position within a tile from 0 to 2048 for negative values
  // too: z = -100 gives tile -4 and p.z = 1948.
  p.tile_z = -3 + static_cast<int>(std::floor(z / 2048.0));
  p.x = x - (p.tile_x - 5) * 2048.0;
  p.z = z - (p.tile_z + 3) * 2048.0;
  p.y = 40.0 + 0.004 * s;
  p.heading = static_cast<float>(std::remainder(a, 2 * 3.14159265358979));
  return p;
}

// The Units as the view holds them after a step: the train, the view's cars, the poses and body
// motion of the last two steps (the train moved 0.8 m between them).
std::unique_ptr<viewer::TrainModel> view_with_trains() {
  auto view = std::make_unique<viewer::TrainModel>(nullptr, *core::VirtualPath::parse("ROUTES/Bench"),
                                                   formats::RoutePosition{5, -3, 200, 10, 300}, nullptr);
  // The inline chain divides this by 0.05, which gives a blend of 0.4, so both steps count in each
  // pose.
  view->frame.set_step_time_for_tests(0.02);
  for (int u = 0; u < kUnits; ++u) {
    viewer::TrainModel::Unit unit;
    unit.train = std::make_unique<simulation::Train>(
        std::vector<simulation::Train::CarSpec>(kCars, simulation::Train::CarSpec{&wagon(), 0, 0, {}}),
        simulation::TrainSettings{});
    for (int c = 0; c < kCars; ++c) {
      viewer::TrainModel::Car car;
      car.definition = &wagon();
      car.flipped = c % 7 == 3;
      car.rail_height = 0.3f;
      unit.cars.push_back(std::move(car));
      // The earlier step goes into the previous vectors and the later one into the current ones,
      // one entry a car in each, which keeps them in line with unit.cars.
      for (const double moved : {0.0, 0.8}) {
        // Car 0 leads: in Unit 0 it stands at 1450 m and car 99 at 14.5 m. The next Unit's last
        // car is at 1514.5 m, so the trains follow one another along the curve without
        // overlapping.
        const double middle = 1500.0 * u + (kLength + 0.5) * (kCars - c) + moved;
        viewer::CarTrackPose pose = {on_curve(middle + 0.35 * kLength, 6.0 * u),
                                     on_curve(middle - 0.35 * kLength, 6.0 * u)};
        const float t = static_cast<float>(c % 11) * 0.01f + static_cast<float>(moved);
        const viewer::BodyState body{0.02f * t,  0.01f - 0.005f * t, 0.03f * t,
                                     0.004f * t, -0.002f * t,        0.001f + 0.001f * t};
        (moved == 0.0 ? unit.previous_positions : unit.current_positions).push_back(pose);
        (moved == 0.0 ? unit.previous_controls : unit.current_controls).push_back(body);
      }
    }
    view->units.push_back(std::move(unit));
  }
  return view;
}

void BM_car_pose(benchmark::State& state) {
  const bool sway = state.range(0) != 0;
  const auto view = view_with_trains();
  // Taken after the view is built, so the counter holds what the loop allocates, as a total over
  // all iterations.
  const long before = tarvelo::bench::allocation_count();
  for (auto _ : state) {
    for (const auto& unit : view->units) {
      for (std::uint64_t c = 0; c < unit.cars.size(); ++c) {
        const viewer::CarPose pose = view->car_pose(unit, c, sway);
        benchmark::DoNotOptimize(pose);
      }
    }
  }
  state.counters["allocations"] = static_cast<double>(tarvelo::bench::allocation_count() - before);
  state.SetItemsProcessed(state.iterations() * kUnits * kCars);
}
BENCHMARK(BM_car_pose)->Name("car_pose")->Arg(1)->Arg(0)->ArgName("sway");

// The differences are taken in double and only the small result becomes a float. Tile 6 with x =
// 352 against an origin at tile 5, x = 200 gives 2200 m.
glm::vec3 local(const simulation::WorldPose& p, const formats::RoutePosition& o) {
  return {static_cast<float>((double(p.tile_x) - o.tile_x) * 2048.0 + p.x - o.x),
          static_cast<float>(p.y - o.y),
          static_cast<float>((double(p.tile_z) - o.tile_z) * 2048.0 + p.z - o.z)};
}

// Blends along the shorter way round the circle. From 3.1 to -3.1 at u = 0.25 it gives about 3.12,
// where a plain blend would swing back to 1.55. The trains need this where the curve's heading
// passes pi.
float heading(float a, float b, float u) {
  const double d = std::remainder(double(b) - a, 6.2831855);
  return static_cast<float>(std::remainder(a + d * u, 6.2831855));
}

void BM_inline_pose(benchmark::State& state) {
  const bool sway = state.range(0) != 0;
  const auto view = view_with_trains();
  const formats::RoutePosition origin = view->route.origin();
  const glm::vec3 up(0, 1, 0), side(1, 0, 0), along(0, 0, 1);
  const long before = tarvelo::bench::allocation_count();
  for (auto _ : state) {
    const float u = static_cast<float>(std::clamp(view->frame.step_time() / 0.05, 0.0, 1.0));
    const float k = view->settings.body_sway_scale();
    for (const auto& unit : view->units) {
      const auto cars = unit.train->cars();
      for (std::size_t c = 0; c < unit.cars.size(); ++c) {
        const viewer::CarTrackPose& was = unit.previous_positions[c];
        const viewer::CarTrackPose& now = unit.current_positions[c];
        const glm::vec3 raise(0, unit.cars[c].rail_height, 0);
        const glm::vec3 front = local(was[0], origin) * (1 - u) + local(now[0], origin) * u + raise;
        const glm::vec3 rear = local(was[1], origin) * (1 - u) + local(now[1], origin) * u + raise;
        const float front_heading = heading(was[0].heading, now[0].heading, u);
        const float rear_heading = heading(was[1].heading, now[1].heading, u);
        const glm::vec3 d = front - rear;
        const float m = glm::length(d);
        // Bogie points this close give no direction, and a zero m would divide by zero in the
        // pitch.
        if (m < 0.01f) continue;
        const float length = unit.cars[c].definition->length;
        const float fd = cars[c].bogie_offset[0] > 0 ? cars[c].bogie_offset[0] : 0.35f * length;
        const float rd = cars[c].bogie_offset[1] > 0 ? cars[c].bogie_offset[1] : 0.35f * length;
        // The car's origin divides the line between the bogies by their offsets: equal ones give
        // the midpoint, fd = 3 and rd = 6 a point two thirds of the way to the front.
        const glm::vec3 middle = rear + d * (rd / (fd + rd));
        const float yaw = std::atan2(d.x, d.z);
        // Rounding can push the ratio just past 1, where asin returns NaN.
        const float pitch = std::asin(std::clamp(d.y / m, -1.0f, 1.0f));
        glm::mat4 v(1.0f);
        if (sway && k > 0) {
          const viewer::BodyState& a = unit.previous_controls[c];
          const viewer::BodyState& b = unit.current_controls[c];
          const auto mix = [u](float p, float q) { return p * (1 - u) + q * u; };
          v = glm::translate(v, k * glm::vec3(mix(a.offset_x, b.offset_x), mix(a.offset_y, b.offset_y),
                                              mix(a.offset_z, b.offset_z)));
          const float sy = k * mix(a.yaw, b.yaw), sp = k * mix(a.pitch, b.pitch),
                      sr = k * mix(a.roll, b.roll);
          if (sy != 0 || sp != 0 || sr != 0) {
            // Moving up, turning and moving back makes the body turn about a point 1.1 m above its
            // origin. glm multiplies on the right, so the last call acts on a vertex first.
            v = glm::translate(v, glm::vec3(0, 1.1f, 0));
            v = glm::rotate(v, sy, up);
            // A positive turn about +x would dip the front, which faces +z, so the minus makes
            // positive pitch raise it. The track pitch below is negated for the same reason.
            v = glm::rotate(v, -sp, side);
            v = glm::rotate(v, -sr, along);
            v = glm::translate(v, glm::vec3(0, -1.1f, 0));
          }
        }
        glm::mat4 base = glm::translate(glm::mat4(1.0f), middle);
        base = glm::rotate(base, yaw, up);
        base = glm::rotate(base, -pitch, side);
        // The sway acts in the car's own frame before the track pose places it; the other order
        // would swing the car about the route origin.
        glm::mat4 model = base * v;
        glm::mat4 body = v;
        if (unit.cars[c].flipped) {
          model = glm::rotate(model, 3.1415927f, up);
          // Expresses the sway in the flipped model's own axes, so that base, the half turn and
          // body multiplied in that order still give model.
          body = glm::rotate(glm::rotate(glm::mat4(1.0f), -3.1415927f, up) * v, 3.1415927f, up);
        }
        benchmark::DoNotOptimize(model);
        benchmark::DoNotOptimize(body);
        // The headings feed no matrix, so without this the compiler could drop their work from the
        // timing.
        benchmark::DoNotOptimize(front_heading);
        benchmark::DoNotOptimize(rear_heading);
      }
    }
  }
  state.counters["allocations"] = static_cast<double>(tarvelo::bench::allocation_count() - before);
  state.SetItemsProcessed(state.iterations() * kUnits * kCars);
}
BENCHMARK(BM_inline_pose)->Name("inline_pose")->Arg(1)->Arg(0)->ArgName("sway");

}  // namespace

int main(int argc, char** argv) {
  return tarvelo::bench::run_in_own_home(argc, argv, "tarvelo-bench-car-pose");
}
