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

bool TrainView::car_pose_key(const Unit& unit, std::uint64_t car, CarPoseKey& key) const {
  if (car >= unit.current_positions.size()) return false;
  const CarTrackPose& now = unit.current_positions[car];
  const CarTrackPose& before = car < unit.previous_positions.size() ? unit.previous_positions[car] : now;
  key.previous[0] = before[0];
  key.previous[1] = before[1];
  key.current[0] = now[0];
  key.current[1] = now[1];
  key.fraction = before == now ? 0.0f : step_fraction();
  key.origin = world_origin;
  key.rail_height = car < unit.cars.size() ? unit.cars[car].rail_height : 0.3f;
  if (unit.train && car < unit.train->cars().size()) {
    const simulation::TrainCar& moving = unit.train->cars()[car];
    key.front_distance = moving.bogie_offset[0];
    key.rear_distance = moving.bogie_offset[1];
    key.length = moving.type ? moving.type->length : 0.0f;
    key.derail_state = moving.derail_state;
    key.roll = moving.tilt;
    if (key.derail_state != 0 && key.roll != 0.0f) return false;
  } else {
    key.front_distance = key.rear_distance = key.length = key.roll = 0;
    key.derail_state = 0;
  }
  key.flipped = car < unit.cars.size() && unit.cars[car].flipped;
  key.wagon = car < unit.cars.size() ? unit.cars[car].definition : nullptr;
  return true;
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
