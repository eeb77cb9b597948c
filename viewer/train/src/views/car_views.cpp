// The views from the first and the last car of the followed train (F3), each car's camera kept
// relative to the car, and the pose of a car of the player's train for the capture.
#include <algorithm>
#include <cmath>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::viewer {
namespace {

// The car's horizontal direction from its rear point to its front point, unit length; straight
// along z for a car too short to tell.
glm::vec2 car_direction(const std::optional<CarEnds>& ends) {
  if (!ends) return {0.0f, 1.0f};
  const glm::vec2 d(ends->front.x - ends->rear.x, ends->front.z - ends->rear.z);
  const float length = std::hypot(d.x, d.y);
  return length > 0.01f ? d / length : glm::vec2(0.0f, 1.0f);
}

float heading_of(const glm::vec2& direction) { return std::atan2(direction.x, direction.y); }

}  // namespace

std::optional<glm::mat4> TrainModel::player_car_pose(std::uint64_t car) const {
  if (units.empty() || car >= player_unit().cars.size()) return std::nullopt;
  const CarPose pose = car_pose(player_unit(), car, false);
  if (!pose.valid) return std::nullopt;
  return pose.model;
}

void TrainModel::cycle_car_view(ViewerCamera& camera) { car_views.cycle(*this, camera); }

void TrainCarViews::cycle(TrainModel& model, ViewerCamera& camera) {
  ViewUnit* unit = model.following.train() ? model.unit_of(*model.following.train()) : nullptr;
  if (!unit && !model.units.empty()) unit = &model.player_unit();
  if (!unit || unit->current_positions.empty() || unit->cars.empty()) return;
  const auto viewed = [&](std::uint8_t view) -> std::size_t { return view == 1 ? 0 : unit->cars.size() - 1; };

  std::uint8_t next = 1;
  if (current_ != 0) {
    const std::size_t car = viewed(current_);
    const float heading = heading_of(car_direction(model.car_position(*unit, car)));
    cameras_[unit->cars[car].id] = {camera.yaw - heading, camera.pitch, camera.distance, camera.zoom};
    next = current_ == 1 && unit->cars.size() > 1 ? 2 : 0;
  } else {
    normal_ = camera;
    model.following.set_camera_follows(false);
  }
  current_ = next;

  if (next == 0) {
    camera = normal_;
    camera.zoom = 1.0f;
    model.windows.show_message(tr("normal view"));
    return;
  }
  const std::size_t car = viewed(next);
  const glm::vec2 d = car_direction(model.car_position(*unit, car));
  // Beside the car and ahead of it, looking back along the train, or behind the last one.
  const glm::vec2 eye = next == 1 ? glm::vec2(0.6f * d.y + d.x, d.y - 0.6f * d.x)
                                  : glm::vec2(0.6f * d.y - d.x, -d.y - 0.6f * d.x);
  const formats::WagonDefinition* definition = unit->cars[car].definition;
  camera.yaw = std::atan2(eye.x, eye.y);
  camera.pitch = 0.2f;
  camera.zoom = 1.0f;
  const float length = definition && std::isfinite(definition->length) ? definition->length : 20.0f;
  camera.distance = std::clamp(1.2f * length, 15.0f, 50.0f);
  if (const auto kept = cameras_.find(unit->cars[car].id); kept != cameras_.end()) {
    camera.yaw = heading_of(d) + kept->second.yaw_offset;
    camera.pitch = kept->second.pitch;
    camera.distance = kept->second.distance;
    camera.zoom = kept->second.zoom;
  }
  model.aim_car_view(camera);
  model.windows.show_message(tr(next == 1 ? "view from the first car" : "view from the last car"));
}

}  // namespace tarvelo::viewer
