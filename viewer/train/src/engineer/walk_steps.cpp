// The engineer's steps by the keys, his falls and his way out of boxes.
#include "tarvelo/viewer/train/engineer/walk_steps.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/frame/train_actions.h"

namespace tarvelo::viewer {

namespace {
constexpr float kGravity = 9.8f;
constexpr float kClearance = 0.3f;  // m beyond a box face

}  // namespace

EngineerKeys engineer_keys(const SceneInput& input) {
  using A = TrainAction;
  const ActionSet<TrainAction> actions = train_actions(input);
  EngineerKeys keys;
  keys.up = actions[A::walk_forward];
  keys.down = actions[A::walk_back];
  keys.left = actions[A::walk_left];
  keys.right = actions[A::walk_right];
  keys.shift = input.keys.shift;
  keys.end = actions[A::walk_slower];
  // Alt+Enter is the window's.
  keys.enter = actions[A::enter] && !input.keys.alt;
  keys.ctrl_enter = actions[A::ctrl_enter] && !input.keys.alt;
  keys.num0 = actions[A::open_window];
  keys.num1 = actions[A::lean_out];
  return keys;
}

// Opposite keys cancel to zero, and that case must return before normalize, which would divide by
// a zero length. Normalizing also keeps a diagonal step no longer than a straight one.
glm::vec3 walk_delta(const EngineerKeys& keys, float yaw, float walk_speed, float run_speed, float dt) {
  const float forward = (keys.up ? 1.0f : 0.0f) - (keys.down ? 1.0f : 0.0f);
  const float side = (keys.right ? 1.0f : 0.0f) - (keys.left ? 1.0f : 0.0f);
  if (forward == 0 && side == 0) return glm::vec3(0.0f);
  const glm::vec3 direction = glm::normalize(glm::vec3(-std::sin(yaw) * forward - std::cos(yaw) * side, 0.0f,
                                                       std::sin(yaw) * side - std::cos(yaw) * forward));
  // The end key depends on shift: it doubles the run speed but cuts the walk to a fifth.
  const float speed =
      keys.shift ? run_speed * (keys.end ? 2.0f : 1.0f) : walk_speed * (keys.end ? 0.2f : 1.0f);
  return direction * (speed * walk_frame_time(dt));
}

// Feet at or below the floor are lifted onto it at once, however deep they are.
void fall_to(glm::vec3& feet, float& fall_speed, float floor, float dt) {
  if (feet.y <= floor) {
    feet.y = floor;
    fall_speed = 0;
    return;
  }
  // A negative or non-finite dt counts as zero, so the feet hang still and keep their fall speed.
  const float h = std::isfinite(dt) && dt > 0 ? dt : 0.0f;
  fall_speed += kGravity * h;
  // Speed grows before the move: from rest, 0.1 s gives 0.98 m/s and a drop of 0.098 m. The max
  // stops a long frame from passing through the floor.
  feet.y = std::max(floor, feet.y - fall_speed * h);
  if (feet.y <= floor) fall_speed = 0;
}

glm::vec3 Engineer::walk_delta(const EngineerKeys& keys, float camera_yaw, float dt) const {
  // Without the qualifier the name would find this member, not the free function.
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
  // The nearer face wins, and ties go to x. With x 0..2, z 0..10 and a point at (0.5, 4), the
  // distances are 0.5 and 4, so x becomes -0.3. put_beyond_face repeats this comparison, so change
  // both together.
  if (z_distance >= x_distance)
    point.x = max_x ? box.max.x + kClearance : box.min.x - kClearance;
  else
    point.z = max_z ? box.max.z + kClearance : box.min.z - kClearance;
  return point;
}

}  // namespace tarvelo::viewer
