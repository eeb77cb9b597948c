// Cars off the rails: where each lies, and (later) what it runs into.
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

std::optional<DerailedCarPose> TrainView::derailed_car_pose(const Unit& unit, std::uint64_t car) const {
  if (!unit.train || car >= unit.train->cars().size()) return std::nullopt;
  const simulation::TrainCar& moving = unit.train->cars()[car];
  if (moving.derail_state != 2 || !moving.poses_frozen) return std::nullopt;
  DerailedCarInput input;
  input.front = to_local(moving.frozen_poses[0].position());
  input.rear = to_local(moving.frozen_poses[1].position());
  input.slide_distance = moving.slide_distance;
  input.slew = moving.slide_offset;
  if (car < unit.cars.size()) input.height_offset = unit.cars[car].exterior_height;
  const auto ground = [this](glm::vec3 point) { return terrain_height(point); };
  return viewer::derailed_car_pose(input, TerrainHeight(ground));
}

void TrainView::contact_derailed_cars(renderer::ModelLibrary&) {}

}  // namespace tarvelo::viewer
