#pragma once
// What a depth pass draws for: a shadow map (ordinary depth, cleared to 1) or the camera's depth
// pre-pass (reversed depth, cleared to 0).

#include <cstdint>

namespace tarvelo::renderer {

enum class DepthPassKind : uint32_t { shadow = 0, camera_depth = 1 };

}  // namespace tarvelo::renderer
