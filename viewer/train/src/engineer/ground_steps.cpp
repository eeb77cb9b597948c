// The engineer on foot on the ground: a path followed to its end, or a step by the keys that the
// world's probes lift onto boxes, turn into climbs, refuse or slide along walls, then gravity.
#include <algorithm>
#include <cmath>
#include <utility>

#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/walk_probes.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"

namespace tarvelo::viewer {

namespace {

constexpr float kStill = 1e-6f;  // m of a step that is no step
constexpr float kPart = 1e-5f;   // m of an x or z part worth trying alone
constexpr float kFeel = 0.3f;    // m of the short probes that tell stuck from blocked

}  // namespace

void Engineer::walk_on_ground(const EngineerKeys& keys, WalkProbes& probes, float dt,
                              const ViewerCamera& camera) {
  const float h = walk_frame_time(dt);
  if (path.active) {
    if (!path.advance(position, h, walk_speed)) finish_path(nullptr, probes);
    return;
  }
  step_on_ground(walk_delta(keys, camera.yaw, dt), probes, h);
}

void Engineer::step_on_ground(glm::vec3 delta, WalkProbes& probes, float dt) {
  const float h = std::isfinite(dt) && dt > 0 ? dt : 0.0f;
  if (!(std::hypot(delta.x, delta.z) >= kStill)) {
    if (fall_speed > 0) {
      const std::optional<float> floor = ground ? ground : probes.floor(position);
      if (floor) fall_to(*floor, h);
    }
    return;
  }

  glm::vec3 target = position + delta;
  BoxStep box = probes.box_step(position, target, eye_height);
  if (!box.climb.empty()) {
    path.start(std::move(box.climb), position, false);
    path_end.clear();
    path_door = -1;
    fall_speed = 0;
    return;
  }
  target.x = box.end.x;
  target.z = box.end.z;

  if (!probes.blocked(position, target)) {
    blocked = false;
  } else {
    // Along a wall the free axis of the step still moves him.
    const glm::vec3 step = target - position;
    const glm::vec3 x_part = position + glm::vec3(step.x, 0.0f, 0.0f);
    const glm::vec3 z_part = position + glm::vec3(0.0f, 0.0f, step.z);
    if (std::abs(step.x) >= kPart && !probes.blocked(position, x_part)) {
      target = x_part;
      blocked = false;
    } else if (std::abs(step.z) >= kPart && !probes.blocked(position, z_part)) {
      target = z_part;
      blocked = false;
    } else {
      const bool stuck = probes.blocked(position, position + glm::vec3(kFeel, 0, 0)) &&
                         probes.blocked(position, position + glm::vec3(-kFeel, 0, 0)) &&
                         probes.blocked(position, position + glm::vec3(0, 0, kFeel)) &&
                         probes.blocked(position, position + glm::vec3(0, 0, -kFeel));
      // Caught inside something, he walks out rather than stand there for ever.
      blocked = !stuck;
      if (!stuck) target = position;
    }
  }

  position.x = target.x;
  position.z = target.z;
  if (box.on_top)
    ground = box.end.y;
  else
    ground.reset();
  const std::optional<float> floor = box.on_top ? std::optional<float>(box.end.y) : probes.floor(position);
  if (!floor) return;
  if (position.y > *floor) {
    fall_to(*floor, h);
  } else {
    position.y = *floor;
    fall_speed = 0;
  }
}

}  // namespace tarvelo::viewer
