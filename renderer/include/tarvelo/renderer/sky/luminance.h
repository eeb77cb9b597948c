#pragma once
// The brightness of a linear colour, with the weights the shaders use for it.

#include <glm/vec3.hpp>

namespace tarvelo::renderer {

inline float luminance(const glm::vec3& c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }

}  // namespace tarvelo::renderer
