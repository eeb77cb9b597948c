// The walk world around the engineer on foot, rebuilt each frame: boxes of the cars near him,
// and the nearby scenery's walk boxes and walk collision, with the reads and builds each frame
// may start bounded.
#include <algorithm>
#include <cmath>
#include <exception>

#include <glm/matrix.hpp>

#include "core/train_model.h"
#include "ground/train_ground.h"
#include "tarvelo/renderer/device/async_tasks.h"
#include "tarvelo/renderer/models/model_library.h"

namespace tarvelo::viewer {

namespace {

constexpr float kCarReach = 25.0f;    // beyond twice a car's half length
constexpr float kModelReach = 25.0f;  // beyond a model's bounding radius
constexpr float kPlainReach = 85.0f;  // from an object whose model is not loaded
constexpr int kDescriptionsPerCall = 16;
constexpr std::size_t kBuildsInFlight = 6;

float across(const glm::vec3& a, const glm::vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool object_near(const RouteWorldObject& object, const glm::vec3& point,
                 const renderer::ModelLibrary& models) {
  if (const renderer::RenderModel* model = models.find(object.shape); model && *model) {
    const std::array<float, 10> bounds = model->bounds();
    if (bounds[3] > 0) {
      const glm::vec3 centre(object.transform * glm::vec4(bounds[0], bounds[1], bounds[2], 1.0f));
      return across(point, centre) <= bounds[3] + kModelReach;
    }
  }
  return across(point, glm::vec3(object.transform[3])) <= kPlainReach;
}

// A build that failed builds nothing; its exception never reaches the frame.
std::shared_ptr<const CabCollision> take_build(std::future<std::shared_ptr<const CabCollision>>& pending) {
  try {
    return pending.get();
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace

void TrainGround::clear_walk_world() {
  car_boxes_.clear();
  shapes_.clear();
  sd_boxes_.clear();
}

bool TrainGround::builds_running() const {
  return std::any_of(builds_.begin(), builds_.end(), [](const auto& entry) {
    return entry.second.pending.valid() && !renderer::task_ready(entry.second.pending);
  });
}

void TrainGround::gather_walk_world(TrainModel& model, const glm::vec3& point,
                                    renderer::ModelLibrary& models) {
  car_boxes_.clear();
  const CarMiddleProbe from_point(model.route.origin(), point);
  for (std::size_t u = 0; u < model.units.size(); ++u) {
    ViewUnit& unit = model.units[u];
    const std::size_t cars = std::min(unit.cars.size(), unit.current_positions.size());
    for (std::size_t i = 0; i < cars; ++i) {
      const formats::WagonDefinition* wagon = unit.cars[i].definition;
      const float half_length = walk_car_half_length(wagon ? wagon->length : 0.0f);
      const double reach = 2.0 * half_length + kCarReach;
      if (!(from_point.distance_squared(unit.current_positions[i]) <= reach * reach)) continue;
      // A car that stands keeps its box; one that moved, or whose pose reads the ground, is posed.
      WalkBoxMemo& memo = unit.cars[i].walk_box;
      bool keyed = false;
      const bool same = model.refresh_pose_key(unit, i, memo.key, keyed);
      if (!keyed || !memo.kept || !same) {
        const CarPose pose = model.car_pose(unit, i, false);
        memo.kept = keyed;
        memo.posed = pose.valid != 0;
        if (memo.posed) {
          memo.box = walk_car_box(pose.model, wagon ? wagon->width : 0.0f, wagon ? wagon->length : 0.0f,
                                  wagon ? wagon->height : 0.0f);
          memo.box.unit = u;
          memo.box.car = i;
        }
      }
      if (!memo.posed) continue;
      WalkCarBox& box = car_boxes_.emplace_back(memo.box);
      box.unit = u;
      box.car = i;
    }
  }

  shapes_.clear();
  sd_boxes_.clear();
  // With the cab section's "collide with objects" off only the ground and the trains count.
  if (!enabled_ || !model.settings.walk_collides_objects() || !model.route.world_objects()) return;

  std::size_t building = 0;
  for (auto& [shape, build] : builds_) {
    if (!build.pending.valid()) continue;
    if (renderer::task_ready(build.pending))
      build.collision = take_build(build.pending);
    else
      ++building;
  }

  int read = 0;
  for (const RouteWorldObject& object : *model.route.world_objects()) {
    // Nothing outside the content is read or built; such a path keys no entry either, since
    // its key may be that of a real shape inside.
    if (!object_near(object, point, models) || !walk_shape_inside(object.shape)) continue;
    auto cached = box_cache_.find(object.shape.key);
    if (cached == box_cache_.end()) {
      if (read >= kDescriptionsPerCall) continue;
      ++read;
      cached = box_cache_
                   .emplace(object.shape.key,
                            model.route.vfs() ? read_walk_boxes(*model.route.vfs(), object.shape) : nullptr)
                   .first;
    }
    if (cached->second) {
      sd_boxes_.push_back({cached->second, nullptr, object.transform, glm::inverse(object.transform)});
      continue;
    }
    const auto built = builds_.find(object.shape.key);
    if (built != builds_.end()) {
      if (built->second.collision)
        shapes_.push_back(
            {nullptr, built->second.collision, object.transform, glm::inverse(object.transform)});
      continue;
    }
    if (building >= kBuildsInFlight || !model.route.vfs()) continue;
    WalkBuild& entry = builds_[object.shape.key];
    entry.pending = renderer::start_task<std::shared_ptr<const CabCollision>>(
        tasks_ ? *tasks_ : renderer::background_tasks(),
        [files = model.route.vfs(), path = object.shape.text] { return load_cab_collision(*files, path); });
    ++building;
  }
}

}  // namespace tarvelo::viewer
