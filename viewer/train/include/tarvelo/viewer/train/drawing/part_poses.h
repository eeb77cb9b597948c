#pragma once
// The angles drawing turns a car's wheels and bogies by, and the part override it poses them with.

#include <cstdint>

#include <glm/mat4x4.hpp>

#include "tarvelo/renderer/models/model_instance.h"

namespace tarvelo::viewer {

// The wheel angle for a travelled distance: within one turn, the other way round for a car that
// runs reversed. A radius of 0.05 m or less (none given) counts as 0.5 m.
float wheel_angle(double distance, float radius, bool flipped);

// A bogie's yaw to draw: within -pi..pi, turned by pi when that brings it nearer the body, and 0
// when it still stands more than 0.5 rad off (or is not a number).
float bogie_draw_yaw(float yaw);

// A node turned by `matrix` after its own animation, at `frame` (negative: left alone).
inline renderer::PartOverride posed_part(std::int32_t node, const glm::mat4& matrix, float frame = -1.0f) {
  renderer::PartOverride o;
  o.part = node;
  o.matrix = matrix;
  o.frame = frame;
  return o;
}

}  // namespace tarvelo::viewer
