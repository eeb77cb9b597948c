#pragma once
// The sphere a shadow map is fitted around, as the scenes hand it to the scene effects.

#include <glm/vec3.hpp>

namespace tarvelo::renderer {

// Taken only with a radius above 0.
struct ShadowFocus {
  glm::vec3 centre{0.0f};
  float radius = 0;
  glm::vec3 axis{0.0f};  // an up direction for the map; may be zero
};

}  // namespace tarvelo::renderer
