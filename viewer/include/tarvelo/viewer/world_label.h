#pragma once
// A text drawn over the 3D view at a point of the scene's local frame.

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <string>

namespace tarvelo::viewer {

struct WorldLabel {
  glm::vec3 position{0.0f};
  std::string text;
  std::array<uint8_t, 4> colour{255, 255, 255, 255};  // RGBA
  bool occlusion_test = true;                         // hidden while its point is covered
  uint64_t identity = 0;                              // 0: derived from the text and the position
};

}  // namespace tarvelo::viewer
