// The engineer's steps by the keys, his falls and his way out of boxes.
#include "tarvelo/viewer/train/engineer/walk_steps.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer {

namespace {
constexpr float kGravity = 9.8f;
constexpr float kClearance = 0.3f;  // m beyond a box face

}  // namespace

EngineerKeys engineer_keys(const SceneInput& input) {
  EngineerKeys keys;
  keys.up = input.walk_forward;
  keys.down = input.walk_back;
  keys.left = input.walk_left;
  keys.right = input.walk_right;
  keys.shift = input.run;
  keys.end = input.walk_slower;
  keys.enter = input.enter && !input.alt_held;
  keys.ctrl_enter = input.ctrl_enter && !input.alt_held;
  keys.num0 = input.open_window;
  keys.num1 = input.lean_out;
  return keys;
}

glm::vec3 walk_delta(const EngineerKeys& keys, float yaw, float walk_speed, float run_speed, float dt) {
  const float forward = (keys.up ? 1.0f : 0.0f) - (keys.down ? 1.0f : 0.0f);
  const float side = (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f);
  if (forward == 0 && side == 0) return glm::vec3(0.0f);
  const glm::vec3 direction = glm::normalize(glm::vec3(-std::sin(yaw) * forward - std::cos(yaw) * side, 0.0f,
                                                       std::sin(yaw) * side - std::cos(yaw) * forward));
  const float speed =
      keys.shift ? run_speed * (keys.end ? 2.0f : 1.0f) : walk_speed * (keys.end ? 0.2f : 1.0f);
  return direction * (speed * walk_frame_time(dt));
}

void fall_to(glm::vec3& feet, float& fall_speed, float floor, float dt) {
  if (feet.y <= floor) {
    feet.y = floor;
    fall_speed = 0;
    return;
  }
  const float h = std::isfinite(dt) && dt > 0 ? dt : 0.0f;
  fall_speed += kGravity * h;
  feet.y = std::max(floor, feet.y - fall_speed * h);
  if (feet.y <= floor) fall_speed = 0;
}

glm::vec3 Engineer::walk_delta(const EngineerKeys& keys, float camera_yaw, float dt) const {
  return viewer::walk_delta(keys, camera_yaw, walk_speed, run_speed, dt);
}

void Engineer::fall_to(float floor, float dt) { viewer::fall_to(position, fall_speed, floor, dt); }

glm::vec3 box_escape(const BoxBounds& box, glm::vec3 point) {
  const float to_min_z = std::abs(point.z - box.min.z), to_max_z = std::abs(box.max.z - point.z);
  const float to_min_x = std::abs(point.x - box.min.x), to_max_x = std::abs(box.max.x - point.x);
  const bool max_z = to_max_z <= to_min_z;
  const bool max_x = to_max_x <= to_min_x;
  const float z_distance = max_z ? to_max_z : to_min_z;
  const float x_distance = max_x ? to_max_x : to_min_x;
  if (z_distance >= x_distance)
    point.x = max_x ? box.max.x + kClearance : box.min.x - kClearance;
  else
    point.z = max_z ? box.max.z + kClearance : box.min.z - kClearance;
  return point;
}

}  // namespace tarvelo::viewer
