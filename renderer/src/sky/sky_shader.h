#pragma once
// The sky's WGSL: the atmosphere table, the clouds at half resolution with their history, the
// sky with stars and sun, and the cloud shadow map. Each entry point draws one full-screen triangle.

#include <string_view>

namespace tarvelo::renderer {

extern const std::string_view sky_wgsl;

}  // namespace tarvelo::renderer
