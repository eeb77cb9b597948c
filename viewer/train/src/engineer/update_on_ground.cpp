// The engineer on the ground while no cab is viewed: his walk, and the camera at his eye.
#include <algorithm>

#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer {

namespace {
constexpr float kSteepest = 1.4f;  // rad up or down the eye may look
}  // namespace

void Engineer::update_on_ground(const EngineerKeys& keys, WalkProbes& probes, float dt,
                                ViewerCamera& camera) {
  prompt.clear();
  if (mode != kEngineerOnGround) return;
  pitch = camera.pitch;
  walk_on_ground(keys, probes, dt, camera);
  blend = 1;
  camera.flying = true;
  camera.fly_position = position + glm::vec3(0.0f, eye_height, 0.0f);
  camera.pitch = std::clamp(pitch, -kSteepest, kSteepest);
  camera.target = camera.fly_position + camera.forward() * camera.distance;
  last_yaw = camera.yaw;
  view_anchored = true;
}

}  // namespace tarvelo::viewer
