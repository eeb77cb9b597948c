#pragma once
// The spring the cab camera hangs on while the engineer is in a cab: three damped axes that
// follow the car body's motion, and the view tilts their offset gives.

#include <glm/vec3.hpp>

namespace tarvelo::viewer {

struct SwayInput {
  float forward_tilt = 0;
  float side_tilt = 0;
  glm::vec3 offset{0.0f};
};

struct BodySway {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  glm::vec3 anchor{0.0f};  // the target of the previous step
  bool started = false;

  // At rest at the point.
  void reset(glm::vec3 point);
  // Follows the target over dt; push is an outside acceleration against the spring.
  void step(glm::vec3 target, glm::vec3 push, float dt);
  // The tilts and camera offset for a spring offset, `forward` the camera's horizontal forward
  // vector and `factor` the amount of head motion; nothing at all for a factor of 0 or below.
  static SwayInput view_tilt(glm::vec3 offset, float vertical, glm::vec3 forward, float factor);
};

}  // namespace tarvelo::viewer
