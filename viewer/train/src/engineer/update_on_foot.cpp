// The engineer in or beside the viewed cab: the view's angles to the car, his target and what
// Enter does to it, his steps, and the camera at his eye.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/train/cabs/cab_view.h"
#include "tarvelo/viewer/train/cabs/engineer.h"
#include "tarvelo/viewer/train/engineer/walk_steps.h"

namespace tarvelo::viewer {
namespace {

constexpr float kPitchLimit = 1.4f;
constexpr float kBlendTime = 0.7f;  // s for the eye to move when he sits, stands or leans out
constexpr float kHeadSpeed = 2.5f;  // m/s of a lean following the wheel

float car_yaw_of(const glm::mat4& cab_pose) {
  const glm::vec3 forward(cab_pose[2]);
  return std::atan2(forward.x, forward.z) + 3.14159265358979f;
}

}  // namespace

void Engineer::aim_view(ViewerCamera& camera, float car_yaw) {
  if (in_cab()) {
    anchor_view(camera.yaw, camera.pitch, car_yaw);
    camera.yaw = car_yaw + yaw_offset;
  } else if (mode == kEngineerOnGround) {
    pitch = camera.pitch;
  }
}

void Engineer::update_on_foot(CabView& cab, const EngineerKeys& keys, const glm::mat4& cab_pose,
                              WalkProbes& probes, float dt, ViewerCamera& camera) {
  Engineer& e = *this;
  if (e.mode == kEngineerOff) {
    e.view_anchored = false;
    return;
  }
  const float h = std::isfinite(dt) && dt > 0 ? dt : 0.0f;
  e.prompt.clear();
  cab.poll_geometry();
  cab.animate_doors(h);

  const float car_yaw = car_yaw_of(cab_pose);
  aim_view(camera, car_yaw);
  if (e.mode == kEngineerSeated) e.lean_out_keys(cab, keys);

  const glm::mat4 to_cab = glm::inverse(cab_pose);
  e.eye_cab = glm::vec3(to_cab * glm::vec4(camera.eye(), 1.0f));
  glm::vec3 look(to_cab * glm::vec4(camera.forward(), 0.0f));
  if (glm::length(look) > 1e-4f) e.look_cab = glm::normalize(look);

  EngineerTarget target = e.find_target(cab, cab_pose);
  if ((keys.enter || keys.ctrl_enter) && !e.head_out) e.act_on_target(cab, target, keys, camera.yaw, car_yaw);

  if (e.mode == kEngineerStanding) {
    const glm::vec3 wanted = e.walk_delta(keys, camera.yaw, h);
    const glm::vec3 delta(to_cab * glm::vec4(wanted, 0.0f));
    e.walk_in_cab(cab, delta, cab_pose, probes);
  }
  if (e.mode == kEngineerOnGround) e.walk_on_ground(keys, probes, h, camera);

  target = e.find_target(cab, cab_pose);
  e.prompt = e.target_prompt(cab, target);

  const glm::vec3 to_head = e.head_target - e.head_offset;
  const float apart = glm::length(to_head);
  if (apart >= 1e-5f) {
    const float step = kHeadSpeed * std::min(h, 0.1f);
    e.head_offset = apart <= step ? e.head_target : e.head_offset + to_head * (step / apart);
  }
  e.blend = std::min(1.0f, e.blend + h / kBlendTime);

  camera.flying = true;
  if (e.in_cab()) {
    glm::vec3 eye = e.eye_in_cab(cab);
    if (e.blend < 1) {
      const float s = e.blend * e.blend * (3 - 2 * e.blend);
      eye = e.blend_from + s * (eye - e.blend_from);
    }
    camera.fly_position = glm::vec3(cab_pose * glm::vec4(eye, 1.0f));
    camera.yaw = car_yaw + e.yaw_offset;
  } else if (e.mode == kEngineerOnGround) {
    camera.fly_position = e.position + glm::vec3(0.0f, e.eye_height, 0.0f);
  }
  camera.pitch = std::clamp(e.pitch, -kPitchLimit, kPitchLimit);
  camera.target = camera.fly_position + camera.forward() * camera.distance;
  e.last_yaw = camera.yaw;
  e.view_anchored = true;
}

}  // namespace tarvelo::viewer
