#pragma once
// The sky's WGSL: the atmosphere table, the clouds at half resolution with their history, the
// sky with stars and sun, and the cloud shadow map. Each entry point draws one full-screen triangle.

#include <string>

namespace tarvelo::renderer {

std::string sky_wgsl();

}  // namespace tarvelo::renderer
