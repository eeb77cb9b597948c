#pragma once
// What a depth pass draws for: a shadow map (ordinary depth, cleared to 1) or the camera's depth
// pre-pass (reversed depth, cleared to 0).

#include <cstdint>

namespace tarvelo::renderer {

enum class DepthPassKind : uint32_t {
  shadow = 0,        // sun cascades, the cab's map, lamp shadows
  camera_depth = 1,  // the camera's depth pre-pass
  // The names the model renderer's depth draws use.
  shadow_map = shadow,
  camera_pre_pass = camera_depth,
};

}  // namespace tarvelo::renderer
