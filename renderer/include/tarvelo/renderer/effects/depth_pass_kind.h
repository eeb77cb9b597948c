#pragma once
// What a depth pass draws for: a shadow map (ordinary depth, cleared to 1) or the camera's depth
// pre-pass (reversed depth, cleared to 0).

#include <cstdint>

namespace tarvelo::renderer {

// The terrain and the model renderer grew their own names for the two kinds; both stay valid.
enum class DepthPassKind : uint32_t {
  shadow = 0,  // sun cascades, the cab's map, lamp shadows
  camera_depth = 1,
  shadow_map = shadow,
  camera_pre_pass = camera_depth,
};

}  // namespace tarvelo::renderer
