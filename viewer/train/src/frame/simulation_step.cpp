// One 0.05 s step of every train, with the histories drawing blends between, and the camera that
// rides behind a train.
#include <cmath>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "tarvelo/trainplugin/legacy_consist.h"

namespace tarvelo::viewer {
namespace {

constexpr float kPi = 3.1415927f;

// The new values, and a previous list that matches them when the cars changed, so that nothing
// is blended across a coupling or a split.
template <typename T>
void keep_matching(std::vector<T>& previous, const std::vector<T>& current) {
  if (previous.size() != current.size()) previous = current;
}

void capture(ViewUnit& unit) {
  if (!unit.train) return;
  unit.train->car_poses(unit.current_positions);
  for (const simulation::TrainCar& car : unit.train->cars()) {
    unit.current_distances.push_back(car.travelled);
    unit.current_controls.push_back(body_state_of(car));
  }
  keep_matching(unit.previous_positions, unit.current_positions);
  keep_matching(unit.previous_distances, unit.current_distances);
  keep_matching(unit.previous_controls, unit.current_controls);
  unit.note_pose_inputs(false);
}

void age(ViewUnit& unit) {
  // Swapped and emptied, so both lists keep their storage from step to step.
  std::swap(unit.previous_positions, unit.current_positions);
  std::swap(unit.previous_distances, unit.current_distances);
  std::swap(unit.previous_controls, unit.current_controls);
  unit.current_positions.clear();
  unit.current_distances.clear();
  unit.current_controls.clear();
}

}  // namespace

void TrainModel::simulation_step(renderer::ModelLibrary& models) {
  drawing.keep_dll_values(
      cabs.driven_car(),
      cabs.driven_car() >= 0 ? dll_cab_record(static_cast<std::uint64_t>(cabs.driven_car())) : nullptr);
  for (Unit& unit : units) age(unit);
  update_contact_wire();
  step_legacy_dlls();
  step_trains();
  plugin.take_outputs(*this);
  derailed_cars_hit_objects(models);
  for (Unit& unit : units) capture(unit);
  tape.write_step(*this);
}

// A player in a cab or on foot sees through his own eyes: the follow camera leaves him alone.
void TrainModel::follow_camera(ViewerCamera& camera) {
  if (!following.camera_follows() || car_views.current() != 0 || engineer.state().mode != kEngineerOff)
    return;
  Unit* unit = following.train() ? unit_of(*following.train()) : nullptr;
  if (!unit && !units.empty()) unit = &player_unit();
  if (!unit || unit->current_positions.empty()) return;
  const std::optional<CarEnds> ends = car_position(*unit, 0);
  if (!ends) return;
  glm::vec3 d(ends->front.x - ends->rear.x, 0.0f, ends->front.z - ends->rear.z);
  if (const float length = glm::length(d); length > 0.01f) d /= length;
  camera.flying = true;
  camera.fly_position =
      glm::vec3(ends->front.x - 22.0f * d.x, ends->front.y + 6.0f, ends->front.z - 22.0f * d.z);
  camera.yaw = std::atan2(d.x, d.z) + kPi;
  camera.pitch = 0.12f;
}

}  // namespace tarvelo::viewer
