// Where the camera looks while a car view shows the train from outside: just above the first or
// the last car of the followed train, orbiting it as it moves.
#include "core/train_model.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::viewer {

void TrainModel::aim_car_view(ViewerCamera& camera) {
  Unit* unit = following.train() ? unit_of(*following.train()) : nullptr;
  if (!unit && !units.empty()) unit = &player_unit();
  if (!unit || unit->current_positions.empty() || unit->cars.empty()) return;
  const std::uint64_t car = car_views.current() == 1 ? 0 : unit->cars.size() - 1;
  const CarPose pose = car_pose(*unit, car, true);
  if (!pose.valid) return;
  camera.flying = false;
  camera.target = glm::vec3(pose.model[3]) + glm::vec3(0.0f, 2.2f, 0.0f);
  camera.far = 20000.0f;
}

}  // namespace tarvelo::viewer
