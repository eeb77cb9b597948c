// A seated engineer leaning towards what he looks at, a mouse-wheel step at a time.
#include <cmath>

#include <glm/geometric.hpp>

#include "tarvelo/viewer/train/cabs/engineer.h"

namespace tarvelo::viewer {

namespace {
constexpr float kStep = 0.08f;     // m per wheel step
constexpr float kFarthest = 0.6f;  // m
}  // namespace

void Engineer::lean(const glm::vec3& direction, float steps) {
  if (mode != kEngineerSeated || head_out || steps == 0) return;
  if (steps > 0) {
    const float length = glm::length(direction);
    if (!(length >= 1e-4f) || !std::isfinite(length)) return;  // an endless ray would lean to NaN
    head_target += direction / length * (kStep * steps);
    const float reach = glm::length(head_target);
    if (reach > kFarthest) head_target *= kFarthest / reach;
    return;
  }
  const float reach = glm::length(head_target);
  if (reach < 1e-4f) return;
  const float shorter = reach + kStep * steps;
  head_target = shorter > 0 ? head_target * (shorter / reach) : glm::vec3(0.0f);
}

}  // namespace tarvelo::viewer
