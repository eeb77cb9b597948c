#pragma once
// What a frame hands the model renderer about its light: the sun, the fog and its ring of horizon
// colours, the light rings, the lamps of a cab or salon and the doorways into the next car.

#include "tarvelo/renderer/effects/light_rings.h"

#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <vector>

namespace tarvelo::renderer {

inline constexpr int fog_ring_colours = 12;

// A doorway between two cars through which the camera sees the next car.
struct ModelPortal {
  glm::vec3 centre{0.0f};
  glm::vec3 across{1.0f, 0.0f, 0.0f};  // unit
  glm::vec3 up{0.0f, 1.0f, 0.0f};      // unit
  float across_half = 0.0f;
  float up_half = 0.0f;
  float near_cut = 0.0f;
  float far_cut = 0.0f;
  float near_door = 0.0f;
  float far_door = 0.0f;
  float opening_half_across = 0.0f;
  float opening_half_up = 0.0f;
};

struct FrameLighting {
  glm::vec4 sun_diffuse{0.0f};
  glm::vec4 sun_ambient{0.0f};
  glm::vec3 sun_direction{0.0f, -1.0f, 0.0f};  // the way the sun's light travels
  glm::vec4 fog_colour{0.0f};                  // alpha: strength
  float fog_start = 0.0f;
  float fog_end = 0.0f;
  bool fog_ring_on = false;
  glm::vec2 sun_way{0.0f};  // the sun's way along the ground (x, z)
  std::array<glm::vec3, fog_ring_colours> fog_ring{};
  LightRings rings;
  std::vector<LightRecord> interior_lamps;
  std::vector<ModelPortal> portals;  // only the first two are used
};

struct FrameView {
  glm::mat4 view_projection{1.0f};  // world to clip, reversed depth
  glm::vec3 eye{0.0f};
  const FrameLighting* lighting = nullptr;
};

}  // namespace tarvelo::renderer
