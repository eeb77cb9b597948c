#pragma once
// The model renderer's WGSL: the assembled sources and the shader modules built from them.

#include <webgpu/webgpu.h>

#include <string>
#include <string_view>

namespace tarvelo::renderer {

// The light record and light_factor, interior_factor, physical_light (the terrain shaders start
// with it too), and fog_ring_colour, which reads `frame.fog_sun` and `frame.fog_ring` of whichever
// Frame the module declares.
// The Light record alone, which every lamp, ring light and the sun share.
std::string_view model_light_record_wgsl();
std::string_view model_light_functions_wgsl();
std::string_view fog_ring_wgsl();
// fog_for(depth, world): RTS's linear fog by the eye's depth in the fog ring's colour; reads
// `frame.fog_distance` (start, end) and `frame.fog_colour` (alpha the strength).
std::string_view fog_wgsl();
// The body of shading path 0 (RTS) or 1 (experimental); empty for other paths.
std::string_view model_path_body(int path);

// Light functions, common prefix, fog ring, with effects the Effects block, then the body.
std::string model_shader_source(std::string_view body, bool with_effects);
// The depth passes' shader, which reads DepthFrame in place of Frame.
std::string model_depth_shader_source();

// Null when the device is null; a module that fails to compile reports through the device's error
// scopes or its uncaptured-error callback.
WGPUShaderModule build_model_shader(WGPUDevice device, std::string_view body, bool with_effects);
WGPUShaderModule build_depth_shader(WGPUDevice device);

}  // namespace tarvelo::renderer
