#pragma once
// The terrain renderer's WGSL: the terrain module (ground and water-layer sheets), the water
// surface module and the depth module.

#include <string>

namespace tarvelo::renderer {

// Both start with the model shaders' light section, the Effects block and the fog ring.
std::string terrain_shader_source();
std::string surface_shader_source();
std::string terrain_depth_shader_source();

}  // namespace tarvelo::renderer
