// The engineer's frame on a car's exterior: the view turning with the car, a followed path, the
// ladder or exterior door he looks at and what Enter does there, his steps and falls over the
// car, and the camera at his eye.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/car_outside.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"

namespace tarvelo::viewer {
namespace {

constexpr float kPitchLimit = 1.4f;
constexpr float kSubstep = 0.2f;  // m of the longest single step over the car
constexpr float kStill = 1e-6f;   // m of a step that is no step
constexpr float kAtHand = 0.3f;   // m within which a door needs no looking at
constexpr float kInView = 0.45f;  // cosine of the look's angle to a door farther off
constexpr float kGravity = 9.8f;
constexpr float kDefaultSpeed = 1.6f;  // m/s of a path when the walk speed is no number
constexpr std::int32_t kToggleDoor = 4;

struct DoorInReach {
  std::size_t index = 0;
  float distance = 0;
};

// The nearest top-level exterior door with a position within its reach of the eye and in view.
std::optional<DoorInReach> door_in_reach(const CarOutside& car, glm::vec3 eye, glm::vec3 look) {
  const float look_length = glm::length(look);
  std::optional<DoorInReach> best;
  const auto& doors = car.details->doors;
  for (std::size_t i = 0; i < doors.size(); ++i) {
    const formats::ExteriorDetails::Door& d = doors[i];
    if (!d.has_position || d.parent_object >= 0) continue;
    const glm::vec3 at(car.pose * glm::vec4(d.position[0], d.position[1], d.position[2], 1.0f));
    const glm::vec3 to = at - eye;
    const float distance = glm::length(to);
    if (!(distance <= d.radius)) continue;
    if (distance > kAtHand && !(look_length > 0 && glm::dot(to, look) >= kInView * distance * look_length))
      continue;
    if (!best || distance < best->distance) best = DoorInReach{i, distance};
  }
  return best;
}

PendingMove toggle(std::size_t door) {
  PendingMove move;
  move.kind = kToggleDoor;
  move.index = door;
  return move;
}

}  // namespace

void Engineer::act_at_door(const CarOutside& car, std::size_t index, const EngineerKeys& keys) {
  const formats::ExteriorDetails::Door& door = car.details->doors[index];
  const bool passable = car.door ? car.door(index) : true;
  if (door.can_be_opened)
    prompt = tr(passable ? "Enter: close the door, Ctrl+Enter: go through"
                         : "Enter: open the door, Ctrl+Enter: go through");
  else
    prompt = tr("Ctrl+Enter: go through");
  if (keys.ctrl_enter) {
    if (!passable && door.can_be_opened) pending = toggle(index);
    std::optional<std::vector<WalkPoint>> points = walk_points(door.trajectory);
    if (door.trajectory.empty()) points = std::vector<WalkPoint>{{position, 0}};
    if (!points) return;
    path.start(std::move(*points), position, false);
    path_end = door.connects[0];
    path_door = static_cast<std::int32_t>(index);
  } else if (keys.enter && door.can_be_opened) {
    pending = toggle(index);
  }
}

void Engineer::walk_over_car(const CarOutside& car, const EngineerKeys& keys, float yaw, float dt, float h) {
  const glm::vec3 wanted = walk_delta(keys, yaw, dt);
  const glm::vec3 delta(glm::inverse(car.pose) * glm::vec4(wanted, 0.0f));
  const float length = std::hypot(delta.x, delta.z);
  if (length > kStill) {
    const int steps = std::max(1, static_cast<int>(std::ceil(length / kSubstep)));
    const glm::vec3 step = delta / static_cast<float>(steps);
    for (int i = 0; i < steps; ++i) {
      step_on_car(car, step);
      if (mode != kEngineerOnCar || blocked || path.active || pending.kind == 3) break;
    }
  }
  if (mode == kEngineerOnCar && fall_speed > 0) {
    fall_speed += kGravity * h;
    position.y = std::max(fall_floor, position.y - fall_speed * h);
    if (position.y <= fall_floor) {
      position.y = fall_floor;
      fall_speed = 0;
    }
  }
}

void Engineer::update_passage(const CarOutside& car, const EngineerKeys& keys, WalkProbes& probes, float dt,
                              ViewerCamera& camera) {
  if (mode != kEngineerOnCar || !car.details) return;
  const float h = walk_frame_time(dt);
  prompt.clear();
  const glm::vec3 forward(car.pose[2]);
  const float car_yaw = std::atan2(forward.x, forward.z) + 3.14159265358979f;
  anchor_view(camera.yaw, camera.pitch, car_yaw);
  camera.yaw = car_yaw + yaw_offset;

  if (path.active) {
    const float speed = std::isfinite(walk_speed) ? walk_speed : kDefaultSpeed;
    if (!path.advance(position, h, speed)) finish_path(&car, probes);
  } else {
    const glm::vec3 eye(car.pose * glm::vec4(position + glm::vec3(0.0f, eye_height, 0.0f), 1.0f));
    const glm::vec3 look = camera.forward();
    const std::optional<ReachablePlace> ladder = nearest_reachable_place(car, eye, look);
    const std::optional<DoorInReach> door = door_in_reach(car, eye, look);
    if (ladder && (!door || ladder->distance < door->distance)) {
      prompt = ladder_prompt(*car.details, ladder->ladder, position);
      if (keys.ctrl_enter) start_ladder(car, ladder->ladder);
    } else if (door) {
      act_at_door(car, door->index, keys);
    }
    if (!path.active) walk_over_car(car, keys, camera.yaw, dt, h);
  }

  blend = 1;
  camera.flying = true;
  if (mode == kEngineerOnCar) {
    camera.fly_position = glm::vec3(car.pose * glm::vec4(position + glm::vec3(0.0f, eye_height, 0.0f), 1.0f));
    camera.yaw = car_yaw + yaw_offset;
  } else if (mode == kEngineerOnGround) {
    camera.fly_position = position + glm::vec3(0.0f, eye_height, 0.0f);
  }
  camera.pitch = std::clamp(pitch, -kPitchLimit, kPitchLimit);
  camera.target = camera.fly_position + camera.forward() * camera.distance;
  last_yaw = camera.yaw;
  view_anchored = true;
}

}  // namespace tarvelo::viewer
