#pragma once
// The frame's lighting record that a scene hands the window loop and that the terrain, the sky
// and the scene effects draw with. Colours are display-encoded.

#include "tarvelo/renderer/effects/frame_lighting.h"
#include "tarvelo/renderer/effects/light_rings.h"
#include "tarvelo/renderer/sky/sky_frame_state.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace tarvelo::viewer {

struct SceneEnvironment {
  glm::vec4 sun_colour{0.0f};
  glm::vec4 ambient_colour{0.0f};
  glm::vec3 light_direction{0.0f, -1.0f, 0.0f};  // the way the light travels, not normalised
  glm::vec4 fog_colour{0.0f};                    // alpha: the fog's strength
  float fog_start = 0.0f;
  float fog_end = 0.0f;  // 0 or less: no fog
  uint8_t fog_ring_on = 0;
  glm::vec2 sun_way{0.0f};  // the sun's way along the ground (x, z)
  std::array<glm::vec3, 12> fog_ring{};
  renderer::LightRings rings;
  glm::vec4 clear_color{0.35f, 0.35f, 0.35f, 1.0f};    // the main pass is cleared to it
  std::vector<renderer::LightRecord> interior_lights;  // the lamps of the cab the camera is in
  std::vector<renderer::ModelPortal> portals;          // that cab's window openings
  bool from_environment = false;                       // false: the fixed light
  glm::vec3 haze_colour{0.0f};                         // the horizon's in-scattered colour
  std::vector<renderer::LightRecord> lamps;            // the scene's lamps, for the scene effects
  renderer::CloudShadow cloud_shadow;                  // off unless the own sky casts it
};

}  // namespace tarvelo::viewer
