// Where the view draws its cars, and the route's signal units: the view's own members handed to
// the pose and signal-unit code.
#include "tarvelo/core/vfs.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

float TrainView::step_fraction() const { return viewer::step_fraction(step_time); }

TrainView::BodyState TrainView::body_state(const Unit& unit, std::uint64_t car) const {
  const std::span<const simulation::TrainCar> train_cars =
      unit.train ? unit.train->cars() : std::span<const simulation::TrainCar>();
  return viewer::body_state(unit.previous_controls, unit.current_controls, train_cars, car, step_time);
}

std::optional<TrainView::CarEnds> TrainView::car_position(const Unit& unit, std::uint64_t car) const {
  const float height = car < unit.cars.size() ? unit.cars[car].rail_height : 0.3f;
  return viewer::car_position(unit.previous_positions, unit.current_positions, car, step_time, world_origin,
                              height);
}

TrainView::CarPose TrainView::car_pose(const Unit& unit, std::uint64_t car, bool with_sway) const {
  const std::optional<CarEnds> ends = car_position(unit, car);
  if (!ends) return {};
  CarPoseInput input;
  input.ends = *ends;
  if (unit.train && car < unit.train->cars().size()) {
    const simulation::TrainCar& moving = unit.train->cars()[car];
    input.front_distance = moving.bogie_offset[0];
    input.rear_distance = moving.bogie_offset[1];
    input.length = moving.type ? moving.type->length : 0.0f;
    input.derail_state = moving.derail_state;
    input.roll = moving.tilt;
  }
  if (car < unit.cars.size()) {
    input.flipped = unit.cars[car].flipped;
    if (unit.cars[car].definition) input.length = unit.cars[car].definition->length;
  }
  input.with_sway = with_sway;
  input.sway_scale = body_sway_scale;
  if (with_sway) input.body = body_state(unit, car);
  const auto ground = [this](glm::vec3 point) { return terrain_height(point); };
  return viewer::car_pose(input, TerrainHeight(ground));
}

glm::vec3 TrainView::to_local(const formats::RoutePosition& point) const {
  return viewer::to_local(point, world_origin);
}

const TrainView::SignalUnits* TrainView::signal_units() {
  if (!signal_units_task.started()) {
    if (units.empty() || !units[0].train || !units[0].train->network() || !vfs) return nullptr;
    signal_units_task.start(vfs, route_folder, *units[0].train->network());
  }
  return signal_units_task.poll();
}

}  // namespace tarvelo::viewer
