#pragma once
// The content's water layers as the terrain renderer draws them: a textured sheet per layer at
// its height above the tile's water level, with its tiling, scrolling and frame animation.

#include "tarvelo/core/virtual_path.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::formats {
struct WaterSettings;
}  // namespace tarvelo::formats

namespace tarvelo::renderer {

inline constexpr uint32_t water_tiling = 1;
inline constexpr uint32_t water_scrolling = 2;
inline constexpr uint32_t water_frames = 4;

struct WaterLayer {
  std::optional<core::VirtualPath> texture;  // none when unnamed or in no search folder
  bool blend = false;
  bool sky_reflection = false;  // texture coordinates follow the camera
  float height = 0;             // metres above the tile's water level
  uint32_t flags = 0;
  glm::vec2 tiling{1.0f};
  glm::vec2 scroll_speed{0.0f};
  std::vector<glm::vec4> frames;  // ua, va, ub, vb
  float frame_length = 0;         // seconds per frame
  glm::vec2 scroll_offset{0.0f};  // kept in [−1, 1]
  float frame_position = 0;       // kept below the number of frames
};

// The layers in the environment's order; each texture is the first search folder that holds it.
// surface_lift becomes the largest layer height, or 0 without layers.
std::vector<WaterLayer> make_water_layers(const core::Vfs& vfs, const formats::WaterSettings* water,
                                          const std::vector<core::VirtualPath>& search_folders,
                                          float& surface_lift);

// Scrolls and animates the layer by dt seconds.
void advance_water_layer(WaterLayer& layer, float dt);

// xy added to, zw multiplied into the texture coordinates of the layer's current frame.
glm::vec4 water_layer_uv_rect(const WaterLayer& layer);

}  // namespace tarvelo::renderer
