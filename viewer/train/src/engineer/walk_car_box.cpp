// Car boxes with a margin of 0.25 m around the body and 1.5 m under it, so that the engineer can
// neither touch a car's side nor walk under its frame.
#include "tarvelo/viewer/train/engineer/walk_car_box.h"

#include <cmath>

#include <glm/matrix.hpp>

namespace tarvelo::viewer {

namespace {
constexpr float kMargin = 0.25f;
constexpr float kBelow = -1.5f;

float size_or(float size, float fallback) { return std::isfinite(size) && size > 1.0f ? size : fallback; }

// A car's pose only turns and moves it (the chord, the sway, a derailed roll and a half turn are
// all rigid), so its inverse is the turn transposed and the move undone.
glm::mat4 rigid_inverse(const glm::mat4& pose) {
  const glm::mat3 back = glm::transpose(glm::mat3(pose));
  glm::mat4 inverse(back);
  inverse[3] = glm::vec4(-(back * glm::vec3(pose[3])), 1.0f);
  return inverse;
}
}  // namespace

WalkCarBox walk_car_box(const glm::mat4& pose, float width, float length, float height) {
  return {pose, rigid_inverse(pose), size_or(width, 3.1f) / 2, walk_car_half_length(length),
          size_or(height, 4.5f)};
}

bool car_box_blocks(const WalkCarBox& box, const glm::vec3& a, const glm::vec3& b) {
  const glm::vec3 pa(box.inverse * glm::vec4(a, 1.0f));
  const glm::vec3 pb(box.inverse * glm::vec4(b, 1.0f));
  const auto across = [&](const glm::vec3& p) {
    return std::abs(p.x) < box.half_width + kMargin && std::abs(p.z) < box.half_length + kMargin;
  };
  const auto within_height = [&](const glm::vec3& p) { return kBelow < p.y && p.y < box.height; };
  if (!across(pb) || !within_height(pb)) return false;
  return !across(pa) || !within_height(pa);
}

}  // namespace tarvelo::viewer
