#pragma once
// Projection times the view's rotation alone, for what is drawn as infinitely far (sky, clouds).

#include <glm/mat4x4.hpp>

namespace tarvelo::renderer {

inline glm::mat4 without_translation(const glm::mat4& projection, const glm::mat4& view) {
  glm::mat4 rotation = view;
  rotation[3] = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  rotation[0].w = rotation[1].w = rotation[2].w = 0.0f;
  return projection * rotation;
}

}  // namespace tarvelo::renderer
