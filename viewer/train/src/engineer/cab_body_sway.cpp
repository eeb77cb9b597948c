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
  const float amount = head_motion();
  const simulation::TrainCar* moving =
      unit.train && car < unit.train->cars().size() ? &unit.train->cars()[car] : nullptr;
  if (!(amount > 0) || car >= unit.cars.size() || !moving) {
    still_cab_sway(camera);
    return 0;
  }
  const BodyState body = body_state(unit, car);
  const glm::vec3 input =
      glm::vec3(body.offset_x, body.offset_y, body.offset_z) * (body_sway_scale * engineer_mass_factor(unit));
  const std::uint32_t id = unit.cars[car].id;
  if (!cab_sway.started || cab_sway_car != id || dt > kLongestFrame) {
    cab_sway.reset(input);
    cab_sway_car = id;
    cab_sway_total = 0;
  }
  const float v = moving->speed;
  cab_sway.step(input, glm::vec3(v * v * moving->curvature, 0.0f, moving->acceleration), dt);

  const std::optional<CarEnds> ends = car_position(unit, car);
  if (!ends) return 0;
  const glm::vec3 chord = ends->front - ends->rear;
  const float length = glm::length(chord);
  if (!(length >= kShortestChord)) return 0;
  const float heading = std::atan2(chord.x, chord.z);
  // The spring's lag behind its target, side and fore-aft carried along the car.
  const glm::vec3 lag = cab_sway.position - cab_sway.anchor;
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
  cab_sway_total += sway.offset.x;
  return cab_sway_total;
}

void TrainModel::still_cab_sway(ViewerCamera& camera) {
  if (!cab_sway.started && camera.head_pitch == 0.0f && camera.head_roll == 0.0f) return;
  cab_sway.started = false;
  cab_sway_total = 0;
  camera.head_pitch = 0.0f;
  camera.head_roll = 0.0f;
}

}  // namespace tarvelo::viewer
