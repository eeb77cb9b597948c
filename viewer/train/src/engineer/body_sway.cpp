// The cab camera's spring, stepped at 240 Hz so that long frames stay stable.
#include "tarvelo/viewer/train/engineer/body_sway.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace tarvelo::viewer {

namespace {
// Per axis, from a natural frequency and a damping ratio: -(2 pi f)^2 and 2 ratio 2 pi f.
constexpr float kStiffness[3] = {-31.9775181f, -157.913681f, -28.523159f};
constexpr float kDamping[3] = {3.39292026f, 8.7964592f, 3.20442486f};
constexpr float kSubstep = 0.00416666688f;  // 1/240 s
constexpr int kMostSubsteps = 240;
constexpr float kLag = 0.12f;  // m the spring may trail its target on any axis
constexpr float kMostTilt = 0.2f;
}  // namespace

void BodySway::reset(glm::vec3 point) {
  anchor = position = point;
  velocity = glm::vec3(0.0f);
  started = true;
}

void BodySway::step(glm::vec3 target, glm::vec3 push, float dt) {
  if (!started) reset(target);
  // A frame time that is no number counts as none: it would reach the camera and ceil.
  if (!(dt > 0) || !std::isfinite(dt)) return;
  const int n = std::clamp(static_cast<int>(std::ceil(dt / kSubstep)), 1, kMostSubsteps);
  const float h = dt / static_cast<float>(n);
  const glm::vec3 travel = target - anchor;
  const glm::vec3 target_velocity = travel / dt;
  for (int i = 1; i <= n; ++i) {
    const glm::vec3 p = anchor + travel * (static_cast<float>(i) / static_cast<float>(n));
    for (int k = 0; k < 3; ++k) {
      const float acceleration =
          (position[k] - p[k]) * kStiffness[k] - (velocity[k] - target_velocity[k]) * kDamping[k] - push[k];
      velocity[k] += acceleration * h;
      position[k] += velocity[k] * h;
    }
  }
  anchor = target;
  const glm::vec3 offset = position - target;
  const glm::vec3 limited = glm::clamp(offset, glm::vec3(-kLag), glm::vec3(kLag));
  if (limited != offset) {
    position = target + limited;
    velocity = target_velocity;
  }
}

SwayInput BodySway::view_tilt(glm::vec3 offset, float vertical, glm::vec3 forward, float factor) {
  if (!(factor > 0)) return {};
  SwayInput out;
  out.forward_tilt =
      std::clamp((glm::dot(offset, forward) * 1.5f - vertical * 2.5f) * factor, -kMostTilt, kMostTilt);
  out.side_tilt =
      std::clamp((forward.z * offset.x - forward.x * offset.z) * factor * 1.5f, -kMostTilt, kMostTilt);
  out.offset = offset * factor;
  return out;
}

}  // namespace tarvelo::viewer
