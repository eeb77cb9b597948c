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

// Ties the engineer to the viewed cab for one frame: view angles and eye are first brought into
// the cab's frame, then keys act on his target, then he steps, and last the camera is set from the
// result. The order matters, because the target depends on the look and the camera on where the
// steps left him.
constexpr float kPitchLimit = 1.4f;
constexpr float kBlendTime = 0.7f;  // s for the eye to move when he sits, stands or leans out
constexpr float kHeadSpeed = 2.5f;  // m/s of a lean following the wheel

// A cab whose z axis points along world +z gives pi.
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
    // The end of the frame writes pitch back to the camera, so on the ground the player's own
    // pitch must be copied first.
    pitch = camera.pitch;
  }
}

void Engineer::update_on_foot(CabView& cab, const EngineerKeys& keys, const glm::mat4& cab_pose,
                              WalkProbes& probes, float dt, ViewerCamera& camera) {
  if (mode == kEngineerOff) {
    view_anchored = false;
    return;
  }
  const float h = std::isfinite(dt) && dt > 0 ? dt : 0.0f;
  prompt.clear();
  cab.poll_geometry();
  cab.animate_doors(h);

  const float car_yaw = car_yaw_of(cab_pose);
  aim_view(camera, car_yaw);
  if (mode == kEngineerSeated) lean_out_keys(cab, keys);

  const glm::mat4 to_cab = glm::inverse(cab_pose);
  eye_cab = glm::vec3(to_cab * glm::vec4(camera.eye(), 1.0f));
  glm::vec3 look(to_cab * glm::vec4(camera.forward(), 0.0f));
  // Targets are chosen by comparing dot products with cosines, which needs unit length; a look too
  // short to normalize keeps the last one.
  if (glm::length(look) > 1e-4f) look_cab = glm::normalize(look);

  EngineerTarget target = find_target(cab, cab_pose);
  if ((keys.enter || keys.ctrl_enter) && !head_out) act_on_target(cab, target, keys, camera.yaw, car_yaw);

  if (mode == kEngineerStanding) {
    const glm::vec3 wanted = walk_delta(keys, camera.yaw, h);
    // A w of 0 turns the step into the cab's frame without adding the cab's position.
    const glm::vec3 delta(to_cab * glm::vec4(wanted, 0.0f));
    walk_in_cab(cab, delta, cab_pose, probes);
  }
  if (mode == kEngineerOnGround) walk_on_ground(keys, probes, h, camera);

  // Searched again, since the action and the steps may have changed what is in reach.
  target = find_target(cab, cab_pose);
  prompt = target_prompt(cab, target);

  const glm::vec3 to_head = head_target - head_offset;
  const float apart = glm::length(to_head);
  if (apart >= 1e-5f) {
    // The cap limits one slow frame to 0.25 m, and a step longer than the rest lands exactly on
    // the target.
    const float step = kHeadSpeed * std::min(h, 0.1f);
    head_offset = apart <= step ? head_target : head_offset + to_head * (step / apart);
  }
  blend = std::min(1.0f, blend + h / kBlendTime);

  camera.flying = true;
  if (in_cab()) {
    glm::vec3 eye = eye_in_cab(cab);
    if (blend < 1) {
      // Eases in and out: a blend of 0.25 gives 0.156, and 0.5 gives 0.5.
      const float s = blend * blend * (3 - 2 * blend);
      eye = blend_from + s * (eye - blend_from);
    }
    camera.fly_position = glm::vec3(cab_pose * glm::vec4(eye, 1.0f));
    camera.yaw = car_yaw + yaw_offset;
  } else if (mode == kEngineerOnGround) {
    camera.fly_position = position + glm::vec3(0.0f, eye_height, 0.0f);
  }
  camera.pitch = std::clamp(pitch, -kPitchLimit, kPitchLimit);
  // Follows the yaw and pitch above, because forward() depends on both.
  camera.target = camera.fly_position + camera.forward() * camera.distance;
  last_yaw = camera.yaw;
  view_anchored = true;
}

}  // namespace tarvelo::viewer
