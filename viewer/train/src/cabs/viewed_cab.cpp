// The cab the player looks at, and points of its frame carried into the local world.
#include "core/train_model.h"

namespace tarvelo::viewer {

std::int64_t TrainModel::viewed_cab_car() const {
  return cabs.viewed_car() >= 0 ? cabs.viewed_car() : cabs.driven_car();
}

// The second viewed car shares the driven car's cab view when it is that car.
CabView* TrainModel::viewed_cab_view() const {
  const std::int64_t car = viewed_cab_car();
  if (car < 0) return nullptr;
  return car == cabs.driven_car() ? cabs.driven() : cabs.second();
}

std::optional<glm::mat4> TrainModel::viewed_cab_transform() const {
  const bool inside = engineer.in_cab();
  const CabView* cab = viewed_cab_view();
  if (!inside || car_views.current() != 0 || !cab || units.empty()) return std::nullopt;
  const CarPose pose = car_pose(player_unit(), static_cast<std::uint64_t>(viewed_cab_car()), false);
  if (!pose.valid) return std::nullopt;
  // The drawing's matrix when it drew the cab this frame, so the point sits where the cab is seen.
  return drawing.cab_matrix() ? *drawing.cab_matrix() : pose.model * cab->orientation();
}

std::optional<glm::vec3> TrainModel::cab_point_to_world(const glm::vec3& point) const {
  const std::optional<glm::mat4> cab_frame = viewed_cab_transform();
  if (!cab_frame) return std::nullopt;
  return glm::vec3(*cab_frame * glm::vec4(point, 1.0f));
}

}  // namespace tarvelo::viewer
