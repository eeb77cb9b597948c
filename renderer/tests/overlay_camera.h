#pragma once
// A camera for the overlay tests: looking down +z from z = -10, reversed depth, 90 degrees.

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

namespace tarvelo::renderer::testing {

inline glm::mat4 overlay_view() {
  return glm::lookAt(glm::vec3(0, 0, -10), glm::vec3(0, 0, 0), glm::vec3(0, 1, 0));
}

// Near and far swapped: the near plane maps to depth 1, the far one to 0.
inline glm::mat4 overlay_projection() {
  return glm::perspectiveRH_ZO(glm::radians(90.0f), 1.0f, 1000.0f, 0.5f);
}

}  // namespace tarvelo::renderer::testing
