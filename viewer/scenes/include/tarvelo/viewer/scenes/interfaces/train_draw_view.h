#pragma once
// What the route scene tells the trains about the view they are drawn in this frame.

#include <glm/vec3.hpp>

#include "tarvelo/renderer/models/frustum.h"

namespace tarvelo::viewer {

struct TrainDrawView {
  const renderer::FrustumPlanes* frustum = nullptr;  // null: nothing is culled by the frustum
  glm::vec3 eye{0.0f};                               // in the trains' tile-relative frame
  float draw_distance = 0;                           // horizontal metres; 0: no limit
  float shadow_distance = 0;  // casters outside the frustum but nearer are still drawn; 0 or less: none
};

}  // namespace tarvelo::viewer
