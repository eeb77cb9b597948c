// The camera turned along a direction, and the cars under the mouse scored.
#include "tarvelo/viewer/train/frame/view_helpers.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

namespace tarvelo::viewer {

// A zero-length or NaN vector leaves the camera unturned. A direction of (0, 0, -1) gives yaw 0,
// and a downward one gives positive pitch.
void look_along(ViewerCamera& camera, const glm::vec3& v) {
  const float length = glm::length(v);
  if (!(length > 0.0f)) return;
  camera.yaw = std::atan2(-v.x / length, -v.z / length);
  camera.pitch = std::asin(std::clamp(-v.y / length, -1.0f, 1.0f));
}

void pick_nearest_on_screen(ScreenPick& pick, const glm::vec3& point, float limit,
                            const PickedCar& candidate) {
  const float distance = glm::distance(point, pick.eye);
  if (!(distance < limit)) return;
  const glm::vec4 clip = pick.view_projection * glm::vec4(point, 1.0f);
  // Testing w first rejects points behind the eye before the divide below; the negated comparisons
  // also reject NaN.
  if (!(clip.w > 0.0f) || !(std::abs(clip.x) <= clip.w) || !(std::abs(clip.y) <= clip.w)) return;
  // 50 units away and 0.1 off the mouse scores 0.6, beating 10 away and 0.6 off at 0.7.
  const float score = 0.01f * distance + glm::distance(pick.mouse, glm::vec2(clip.x, clip.y) / clip.w);
  if (score < pick.best_score) {
    pick.best_score = score;
    pick.best = candidate;
  }
}

}  // namespace tarvelo::viewer
