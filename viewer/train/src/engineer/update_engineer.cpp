// The engineer's frame: until the engineer is built, a seated engineer's eye is the viewed cab's
// seat, carried by the cab's frame, and he looks level along the cab's forward axis.
#include <cmath>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

void TrainView::update_engineer(const SceneInput&, ViewerCamera& camera, float, renderer::ModelLibrary&) {
  if (engineer.mode != kEngineerSeated || units.empty()) return;
  const CabView* cab = viewed_cab_view();
  const std::int64_t car = viewed_cab_car();
  if (!cab || car < 0 || static_cast<std::size_t>(car) >= units[0].cars.size()) return;
  const CarPose pose = car_pose(units[0], static_cast<std::size_t>(car), false);
  if (!pose.valid) return;
  const glm::mat4 frame = pose.model * cab->orientation();
  const glm::vec3 eye(frame * glm::vec4(cab->seat, 1.0f));
  glm::vec3 ahead(frame * glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
  ahead.y = 0.0f;
  const float length = glm::length(ahead);
  if (!(length > 1e-6f)) return;
  ahead /= length;
  camera.flying = true;
  camera.yaw = std::atan2(-ahead.x, -ahead.z);
  camera.pitch = 0.0f;
  camera.fly_position = eye;
  camera.target = eye + camera.forward() * camera.distance;
}

}  // namespace tarvelo::viewer
