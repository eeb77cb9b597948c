// One frame of the engineer on foot beside a standing train of 100 boxcars with two ladders each:
// TrainModel::update_engineer, whose boarding search tries the ladders of the cars near him,
// against the same car poses and ladder reach and cosine tests written inline over the same
// Unit, the two in turn. The frames start from 256 places along the train and headings in turn;
// a counting allocator counts what a warm frame allocates.

#include <benchmark/benchmark.h>

#include "allocation_count.h"
#include "bench_in_turn.h"
#include "bench_own_home.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "core/train_model.h"
#include "tarvelo/renderer/models/model_library.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace {

using namespace tarvelo;

constexpr int kCars = 100;
constexpr float kLength = 10.0f;
constexpr double kSpacing = 10.1;  // m between the cars' middles
constexpr float kReach = 8.0f;     // m beyond a car's length within which its ladders are tried
constexpr float kDt = 1.0f / 60.0f;

formats::WagonDefinition& wagon() {
  static formats::WagonDefinition w = [] {
    formats::WagonDefinition d;
    d.type = formats::WagonType::freight;
    d.length = kLength;
    d.width = 2.9f;
    d.height = 3.8f;
    d.mass = 20000;
    return d;
  }();
  return w;
}

// The demo boxcar's ladder at a front corner and its twin at the opposite rear one.
std::shared_ptr<const formats::ExteriorDetails> ladders() {
  auto d = std::make_shared<formats::ExteriorDetails>();
  for (const float side : {1.0f, -1.0f}) {
    formats::ExteriorDetails::Ladder l;
    l.connects = {"exterior", "roof"};
    l.position = {1.55f * side, 2.4f, 4.6f * side};
    l.radius = 3.5f;
    l.trajectory = {{1.8f * side, 0.2f, 4.6f * side, 0},
                    {1.55f * side, 3.9f, 4.6f * side, 0},
                    {1.1f * side, 3.8f, 4.6f * side, 0}};
    d->ladders.push_back(l);
  }
  return d;
}

simulation::WorldPose on_line(double z) {
  simulation::WorldPose p;
  p.x = 0;
  p.y = 0;
  p.z = z;
  p.heading = 0;
  return p;
}

struct Start {
  glm::vec3 feet;
  float yaw;
};

// The train standing along z, its front at z = 0, each car flipped now and then; the walk world
// off, so that the frame is the engineer's own.
std::unique_ptr<viewer::TrainModel> standing_train() {
  auto view = std::make_unique<viewer::TrainModel>(nullptr, *core::VirtualPath::parse("ROUTES/Bench"),
                                                   formats::RoutePosition{}, nullptr);
  view->frame.set_step_time_for_tests(0.02);
  viewer::TrainModel::Unit unit;
  unit.train = std::make_unique<simulation::Train>(
      std::vector<simulation::Train::CarSpec>(kCars, simulation::Train::CarSpec{&wagon(), 0, 0, {}}),
      simulation::TrainSettings{});
  const auto exterior = ladders();
  for (int c = 0; c < kCars; ++c) {
    viewer::TrainModel::Car car;
    car.definition = &wagon();
    car.id = static_cast<std::uint32_t>(c + 1);
    car.flipped = c % 7 == 3;
    car.details.exterior = exterior;
    unit.cars.push_back(std::move(car));
    const double middle = -kSpacing * c - kLength / 2;
    const viewer::CarTrackPose pose = {on_line(middle + 0.35 * kLength), on_line(middle - 0.35 * kLength)};
    unit.previous_positions.push_back(pose);
    unit.current_positions.push_back(pose);
  }
  view->units.push_back(std::move(unit));
  view->ground.enable_walk_world(false);
  return view;
}

// Beside the train, within a few metres of its side, looking about the way of its cars.
const std::vector<Start>& starts() {
  static const std::vector<Start> s = [] {
    std::vector<Start> out;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> along(-900, -100), out_x(1.8f, 5.0f), turn(-1.2f, 1.2f);
    for (int i = 0; i < 256; ++i) {
      const float side = i % 2 ? 1.0f : -1.0f;
      // Facing the train: yaw pi/2 looks along -x, -pi/2 along +x.
      out.push_back({{side * out_x(random), 0, along(random)}, side * 1.5707964f + turn(random)});
    }
    return out;
  }();
  return s;
}

glm::vec3 forward_of(float yaw) { return {-std::sin(yaw), 0, -std::cos(yaw)}; }

// --- The inline anchor: the car poses and the ladder tests over the Unit's plain data. ---

struct Found {
  int car = -1, ladder = -1;
  float distance = 0;
};

glm::vec3 local(const simulation::WorldPose& p, const formats::RoutePosition& o) {
  return {static_cast<float>((double(p.tile_x) - o.tile_x) * 2048.0 + p.x - o.x),
          static_cast<float>(p.y - o.y),
          static_cast<float>((double(p.tile_z) - o.tile_z) * 2048.0 + p.z - o.z)};
}

Found inline_search(const viewer::TrainModel& view, glm::vec3 eye, glm::vec3 look) {
  const formats::RoutePosition origin = view.route.origin();
  const glm::vec3 up(0, 1, 0), side(1, 0, 0);
  const viewer::TrainModel::Unit& unit = view.player_unit();
  const auto cars = unit.train->cars();
  const float u = static_cast<float>(std::clamp(view.frame.step_time() / 0.05, 0.0, 1.0));
  Found best;
  for (std::size_t c = 0; c < unit.cars.size(); ++c) {
    const formats::ExteriorDetails* details = unit.cars[c].details.exterior.get();
    if (!details || details->ladders.empty()) continue;
    const viewer::CarTrackPose& now = unit.current_positions[c];
    const double dx = (double(now[0].tile_x) + now[1].tile_x - 2.0 * origin.tile_x) * 1024.0 +
                      (now[0].x + now[1].x) / 2 - origin.x - eye.x;
    const double dz = (double(now[0].tile_z) + now[1].tile_z - 2.0 * origin.tile_z) * 1024.0 +
                      (now[0].z + now[1].z) / 2 - origin.z - eye.z;
    const float length = unit.cars[c].definition->length;
    const double reach = length + kReach;
    if (!(dx * dx + dz * dz <= reach * reach)) continue;
    const viewer::CarTrackPose& was = unit.previous_positions[c];
    const glm::vec3 raise(0, unit.cars[c].rail_height, 0);
    const glm::vec3 front = local(was[0], origin) * (1 - u) + local(now[0], origin) * u + raise;
    const glm::vec3 rear = local(was[1], origin) * (1 - u) + local(now[1], origin) * u + raise;
    const glm::vec3 d = front - rear;
    const float m = glm::length(d);
    if (m < 0.01f) continue;
    const float fd = cars[c].bogie_offset[0] > 0 ? cars[c].bogie_offset[0] : 0.35f * length;
    const float rd = cars[c].bogie_offset[1] > 0 ? cars[c].bogie_offset[1] : 0.35f * length;
    glm::mat4 model = glm::translate(glm::mat4(1.0f), rear + d * (rd / (fd + rd)));
    model = glm::rotate(model, std::atan2(d.x, d.z), up);
    model = glm::rotate(model, -std::asin(std::clamp(d.y / m, -1.0f, 1.0f)), side);
    if (unit.cars[c].flipped) model = glm::rotate(model, 3.1415927f, up);
    for (std::size_t k = 0; k < details->ladders.size(); ++k) {
      const formats::ExteriorDetails::Ladder& l = details->ladders[k];
      const glm::vec3 anchor(model * glm::vec4(l.position[0], l.position[1], l.position[2], 1.0f));
      const glm::vec3 to = anchor - eye;
      const float distance = glm::length(to);
      if (!(distance <= l.radius) || (distance > 0.3f && glm::dot(to, look) < 0.45f * distance)) continue;
      if (best.car < 0 || distance < best.distance)
        best = {static_cast<int>(c), static_cast<int>(k), distance};
    }
  }
  return best;
}

// --- The cases. ---

// TrainModel::update_engineer and the inline search in turn, 16 frames from the starts in order a
// turn (the counters are a batch's time), once both have been seen to find the same ladders.
constexpr std::size_t kBatch = 16;

void BM_boarding_frame(benchmark::State& state) {
  const auto view = standing_train();
  renderer::ModelLibrary models(nullptr, nullptr, {});
  viewer::ViewerCamera camera;
  const viewer::SceneInput input;
  const std::vector<Start>& s = starts();
  const float eye_height = view->engineer.state().eye_height;
  // Both must find the same ladders: the anchor is no shortcut.
  std::size_t found_places = 0;
  for (const Start& start : s) {
    const glm::vec3 eye = start.feet + glm::vec3(0, eye_height, 0);
    const std::optional<viewer::BoardingPlace> place =
        view->nearest_boarding_place(eye, forward_of(start.yaw));
    const Found found = inline_search(*view, eye, forward_of(start.yaw));
    found_places += place.has_value();
    if (place.has_value() != (found.car >= 0) ||
        (place &&
         (static_cast<int>(place->car) != found.car || static_cast<int>(place->ladder) != found.ladder))) {
      state.SkipWithError("the inline search finds another ladder");
      return;
    }
  }
  if (found_places == 0) {
    state.SkipWithError("no start is in reach of a ladder");
    return;
  }
  std::size_t i = 0, j = 0, offered = 0;
  const auto frame = [&] {
    view->engineer.place_outside(s[i].feet);
    camera.yaw = s[i].yaw;
    camera.pitch = 0;
    view->update_engineer(input, camera, kDt, models);
    offered += !view->engineer_walk.boarding_prompt().empty();
    benchmark::DoNotOptimize(view->engineer.state().position);
    i = (i + 1) % s.size();
  };
  for (std::size_t k = 0; k < s.size(); ++k) frame();  // warm
  offered = 0;
  long allocations = 0;
  tarvelo::bench::in_turn(
      state, "frames_ns",
      [&] {
        const long before = tarvelo::bench::allocation_count();
        for (std::size_t k = 0; k < kBatch; ++k) frame();
        allocations += tarvelo::bench::allocation_count() - before;
      },
      "inline_ns",
      [&] {
        for (std::size_t k = 0; k < kBatch; ++k) {
          const Found found =
              inline_search(*view, s[j].feet + glm::vec3(0, eye_height, 0), forward_of(s[j].yaw));
          benchmark::DoNotOptimize(found);
          j = (j + 1) % s.size();
        }
      });
  const double frames = static_cast<double>(state.iterations() * kBatch);
  state.counters["allocations"] = static_cast<double>(allocations) / frames;
  state.counters["offered"] = static_cast<double>(offered) / frames;
}
BENCHMARK(BM_boarding_frame)->Name("boarding_frame");

}  // namespace

int main(int argc, char** argv) {
  return tarvelo::bench::run_in_own_home(argc, argv, "tarvelo-bench-engineer-boarding");
}
