#pragma once
// Small helpers of the train view's passes: turning the camera to look along a direction, and
// scoring the cars under the mouse.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::viewer {

// The camera's yaw and pitch turned to look along `direction`; a direction of no length leaves
// the camera as it is.
void look_along(ViewerCamera& camera, const glm::vec3& direction);

// A car the mouse may point at, and which of its couplings or bogies (the car menu's kind and
// end; 0 where only the car counts).
struct PickedCar {
  std::size_t unit = 0;
  std::size_t car = 0;
  std::uint8_t kind = 0;
  std::uint8_t end = 0;
};

// The mouse's search over the cars' points: the eye, the view-projection matrix and the mouse in
// clip units (-1..1 across and up), and the best candidate so far.
struct ScreenPick {
  glm::vec3 eye{0.0f};
  glm::mat4 view_projection{1.0f};
  glm::vec2 mouse{0.0f};
  float best_score = std::numeric_limits<float>::infinity();
  std::optional<PickedCar> best;
};

// Scores a candidate's world point: nothing at `limit` metres from the eye or beyond, behind the
// eye or off the screen; else a hundredth of its distance plus its distance from the mouse on the
// screen. The lowest score wins.
void pick_nearest_on_screen(ScreenPick& pick, const glm::vec3& point, float limit,
                            const PickedCar& candidate);

}  // namespace tarvelo::viewer
