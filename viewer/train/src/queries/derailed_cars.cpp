// Cars off the rails: where each lies, what it runs into, and the report of them.
#include <cmath>

#include <glm/geometric.hpp>

#include "tarvelo/renderer/terrain/world_placement.h"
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

DerailReport TrainView::derail_report(std::uint64_t id) const {
  const Unit* unit = nullptr;
  for (const Unit& u : units)
    if (u.train && u.train->id() == id) unit = &u;
  if (!unit || unit->remote || !unit->train->any_derailed()) return {};
  DerailReport report;
  const auto cars = unit->train->cars();
  report.derailed.assign(cars.size(), 0);
  for (std::size_t i = 0; i < cars.size(); ++i) {
    if (!cars[i].derailed) continue;
    report.derailed[i] = 1;
    const CarPose pose = car_pose(*unit, i, false);
    if (!pose.valid) continue;
    DerailedCar car;
    car.car = i;
    const glm::vec2 ahead(pose.model[2].x, pose.model[2].z);
    if (const float length = glm::length(ahead); length > 1e-4f)
      car.heading = {ahead.x / length, 0.0f, ahead.y / length};
    car.position = renderer::route_position_from_local(glm::vec3(pose.model[3]), world_origin);
    car.angles = {cars[i].slide_offset, cars[i].tilt};
    car.weight = (cars[i].type ? cars[i].type->mass : 0.0f) * 9.81f;
    report.cars.push_back(car);
  }
  return report;
}

}  // namespace tarvelo::viewer
