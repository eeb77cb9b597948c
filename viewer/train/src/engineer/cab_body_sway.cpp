// The cab camera's sway while the engineer sits or stands in a cab: the car body's motion and its
// curve and speed-up pull the head's spring, whose lag tilts the view and moves the eye.
#include <cmath>

#include <glm/geometric.hpp>

#include "core/train_model.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"

namespace tarvelo::viewer {

namespace {
constexpr float kLongestFrame = 0.25f;  // s; a longer frame starts the spring again at rest
constexpr float kShortestChord = 0.01f;
}  // namespace

float TrainModel::cab_body_sway(const Unit& unit, std::uint64_t car, float dt, ViewerCamera& camera) {
  return cab_sway.sway(*this, unit, car, dt, camera);
}

void TrainModel::still_cab_sway(ViewerCamera& camera) { cab_sway.still(camera); }

float TrainCabSway::sway(const TrainModel& model, const ViewUnit& unit, std::uint64_t car, float dt,
                         ViewerCamera& camera) {
  const float amount = head_motion();
  const simulation::TrainCar* moving =
      unit.train && car < unit.train->cars().size() ? &unit.train->cars()[car] : nullptr;
  if (!(amount > 0) || car >= unit.cars.size() || !moving) {
    still(camera);
    return 0;
  }
  const BodyState body = model.body_state(unit, car);
  const glm::vec3 input = glm::vec3(body.offset_x, body.offset_y, body.offset_z) *
                          (model.settings.body_sway_scale() * model.engineer_mass_factor(unit));
  const std::uint32_t id = unit.cars[car].id;
  if (!spring_.started || car_ != id || dt > kLongestFrame) {
    spring_.reset(input);
    car_ = id;
    total_ = 0;
  }
  const float v = moving->speed;
  spring_.step(input, glm::vec3(v * v * moving->curvature, 0.0f, moving->acceleration), dt);

  const std::optional<CarEnds> ends = model.car_position(unit, car);
  if (!ends) return 0;
  const glm::vec3 chord = ends->front - ends->rear;
  const float length = glm::length(chord);
  if (!(length >= kShortestChord)) return 0;
  const float heading = std::atan2(chord.x, chord.z);
  // The spring's lag behind its target, side and fore-aft carried along the car.
  const glm::vec3 lag = spring_.position - spring_.anchor;
  const glm::vec3 world =
      glm::vec3(lag.x * std::cos(heading), lag.y, -lag.x * std::sin(heading)) + lag.z * (chord / length);
  const glm::vec3 forward(-std::sin(camera.yaw), 0.0f, -std::cos(camera.yaw));
  const SwayInput sway = BodySway::view_tilt(world, lag.y, forward, amount);
  camera.head_pitch = sway.forward_tilt;
  camera.head_roll = sway.side_tilt;
  // The eye moves up and along with the head and where it looks stays; the sideways part is
  // gathered, the view's lean showing it.
  const glm::vec3 moved(0.0f, sway.offset.y, sway.offset.z);
  camera.fly_position += moved;
  camera.target += moved;
  total_ += sway.offset.x;
  return total_;
}

void TrainCabSway::still(ViewerCamera& camera) {
  if (!spring_.started && camera.head_pitch == 0.0f && camera.head_roll == 0.0f) return;
  spring_.started = false;
  total_ = 0;
  camera.head_pitch = 0.0f;
  camera.head_roll = 0.0f;
}

}  // namespace tarvelo::viewer
