// The car's pose from its two track points: the middle between the bogie points, heading and
// pitch of the chord, then the sway, the derailed roll and the half turn of a reversed car.

#include "tarvelo/viewer/train/pose/car_pose.h"

#include "tarvelo/simulation/trains/train_car.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

namespace tarvelo::viewer {
namespace {

constexpr float kPi = 3.1415927f;
constexpr float kShortestChord = 0.01f;
constexpr float kSwayPivotHeight = 1.1f;  // the body turns about a point this far above the track
constexpr float kRollPivot = 0.75f;       // the lower rail, from the middle
constexpr float kGroundProbe = 2.5f;      // where the falling side meets the ground
constexpr float kFullRoll = 1.2f;         // at this roll the body has sunk all the way
constexpr float kDeepestSink = 6.0f;
constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr glm::vec3 kSide{1.0f, 0.0f, 0.0f};
constexpr glm::vec3 kAlong{0.0f, 0.0f, 1.0f};

BodyState blend(const BodyState& a, const BodyState& b, float f) {
  const float g = 1.0f - f;
  return {a.offset_x * g + b.offset_x * f, a.offset_y * g + b.offset_y * f, a.offset_z * g + b.offset_z * f,
          a.roll * g + b.roll * f,         a.pitch * g + b.pitch * f,       a.yaw * g + b.yaw * f};
}

// A distance that is not given (or a length that is not) must not put the middle off the chord.
float track_point_distance(float given, float length) {
  const float distance = given > 0.0f ? given : 0.35f * length;
  return distance > 0.0f ? distance : 0.0f;
}

glm::mat4 sway_matrix(const BodyState& s, float k) {
  glm::mat4 v = glm::translate(glm::mat4(1.0f), glm::vec3(k * s.offset_x, k * s.offset_y, k * s.offset_z));
  const float yaw = k * s.yaw, pitch = k * s.pitch, roll = k * s.roll;
  if (yaw == 0.0f && pitch == 0.0f && roll == 0.0f) return v;
  v = glm::translate(v, glm::vec3(0.0f, kSwayPivotHeight, 0.0f));
  v = glm::rotate(v, yaw, kUp);
  v = glm::rotate(v, -pitch, kSide);
  v = glm::rotate(v, -roll, kAlong);
  return glm::translate(v, glm::vec3(0.0f, -kSwayPivotHeight, 0.0f));
}

// The derailed car rolls about its lower rail and sinks towards the ground on that side.
glm::mat4 roll_matrix(glm::vec3 middle, float yaw, float roll, const TerrainHeight& terrain) {
  const float side = roll < 0.0f ? -1.0f : 1.0f;
  const glm::vec3 n(std::cos(yaw), 0.0f, -std::sin(yaw));
  // The horizontal length axis; from the yaw, so a chord that stands upright still has one.
  const glm::vec3 axis(std::sin(yaw), 0.0f, std::cos(yaw));
  const glm::vec3 pivot = middle + n * (kRollPivot * side);
  float drop = 0.0f;
  if (const std::optional<float> ground = terrain(middle + n * (kGroundProbe * side));
      ground && std::isfinite(*ground))
    drop = std::min(std::abs(roll) / kFullRoll, 1.0f) *
           std::clamp(*ground + 0.2f - middle.y, -kDeepestSink, 0.0f);
  glm::mat4 r = glm::translate(glm::mat4(1.0f), glm::vec3(pivot.x, pivot.y + drop, pivot.z));
  r = glm::rotate(r, -roll, axis);
  return glm::translate(r, -pivot);
}

// The middle moved to, turned by the yaw about up, then by the pitch about the side: the turns'
// matrices written out, which every near car of a frame makes.
glm::mat4 chord_matrix(const glm::vec3& middle, float yaw, float pitch) {
  const float sy = std::sin(yaw), cy = std::cos(yaw);
  const float sp = std::sin(pitch), cp = std::cos(pitch);
  return glm::mat4(glm::vec4(cy, 0.0f, -sy, 0.0f), glm::vec4(-sp * sy, cp, -sp * cy, 0.0f),
                   glm::vec4(cp * sy, sp, cp * cy, 0.0f), glm::vec4(middle, 1.0f));
}

// The half turn about up of a reversed car, written out: its side and length axes turned back.
glm::mat4 half_turned(glm::mat4 m) {
  m[0] = -m[0];
  m[2] = -m[2];
  return m;
}

}  // namespace

float step_fraction(double step_time) {
  if (!(step_time > 0.0)) return 0.0f;  // NaN too
  return static_cast<float>(std::min(step_time / kStepSeconds, 1.0));
}

BodyState body_state_of(const simulation::TrainCar& car) {
  return {car.body_offset[0], car.body_offset[1], car.body_offset[2],
          car.body_output[0], car.body_output[1], car.body_output[2]};
}

MovingCarPose moving_car_pose(const simulation::TrainCar& car) {
  MovingCarPose pose;
  pose.front_distance = car.bogie_offset[0];
  pose.rear_distance = car.bogie_offset[1];
  pose.length = car.type ? car.type->length : 0.0f;
  pose.derail_state = car.derail_state;
  pose.roll = car.tilt;
  return pose;
}

BodyState body_state(std::span<const BodyState> previous, std::span<const BodyState> current,
                     std::span<const simulation::TrainCar> train_cars, std::uint64_t car, double step_time) {
  if (car < current.size()) {
    const BodyState& now = current[car];
    return blend(car < previous.size() ? previous[car] : now, now, step_fraction(step_time));
  }
  if (car < train_cars.size()) return body_state_of(train_cars[car]);
  return {};
}

CarPose car_pose(const CarPoseInput& car, TerrainHeight terrain) {
  CarPose pose;
  const glm::vec3 front = car.ends.front, rear = car.ends.rear;
  const glm::vec3 d = front - rear;
  const float m = glm::length(d);
  if (!(m >= kShortestChord)) return pose;

  const float front_distance = track_point_distance(car.front_distance, car.length);
  const float rear_distance = track_point_distance(car.rear_distance, car.length);
  const float sum = front_distance + rear_distance;
  const glm::vec3 middle = rear + d * (sum > 0.0f ? rear_distance / sum : 0.5f);
  const float yaw = std::atan2(d.x, d.z);
  const float pitch = std::asin(std::clamp(d.y / m, -1.0f, 1.0f));

  glm::mat4 base = chord_matrix(middle, yaw, pitch);
  if (car.derail_state != 0 && car.roll != 0.0f && std::isfinite(car.roll))
    base = roll_matrix(middle, yaw, car.roll, terrain) * base;

  const bool swaying = car.with_sway && car.sway_scale > 0.0f;
  const glm::mat4 sway = swaying ? sway_matrix(car.body, car.sway_scale) : glm::mat4(1.0f);
  if (car.flipped) {
    pose.model = half_turned(swaying ? base * sway : base);
    if (swaying) pose.body = glm::rotate(glm::rotate(glm::mat4(1.0f), -kPi, kUp) * sway, kPi, kUp);
  } else {
    pose.model = swaying ? base * sway : base;
    pose.body = sway;
  }
  pose.front = front;
  pose.rear = rear;
  pose.front_heading = car.ends.front_heading;
  pose.rear_heading = car.ends.rear_heading;
  pose.yaw = yaw;
  pose.valid = 1;
  return pose;
}

}  // namespace tarvelo::viewer
