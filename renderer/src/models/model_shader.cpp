/*
 * Joins the WGSL text pieces into complete shader sources and compiles them. A model shader is the
 * shared records, lights, portal, prefix and fog pieces, then the effects block if asked for, then
 * the body of a shading path; the depth shader needs a shorter set. The small accessors lend
 * single pieces to other shaders that must light and fog in the same way.
 */
#include "tarvelo/renderer/models/model_shader.h"

#include "device/wgsl_module.h"
#include "model_shader_texts.h"
#include "tarvelo/renderer/effects/scene_effects.h"

namespace tarvelo::renderer {

std::string_view model_light_record_wgsl() { return wgsl_light_record; }
std::string_view model_light_functions_wgsl() { return wgsl_light_functions; }
std::string_view fog_ring_wgsl() { return wgsl_fog_ring; }
std::string_view fog_wgsl() { return wgsl_fog; }

std::string_view model_path_body(int path) {
  // Any other path number gives an empty view. A source built from that would hold the shared
  // pieces but no entry points from a body.
  if (path == 0) return wgsl_path0_body;
  if (path == 1) return wgsl_path1_body;
  return {};
}

std::string model_shader_source(std::string_view body, bool with_effects) {
  std::string source;
  // WGSL lets module-scope declarations refer to each other in any order, so what matters is that
  // each piece is present exactly once: a missing one leaves names undeclared, a repeated one
  // declares them twice.
  for (std::string_view piece : {wgsl_light_record, wgsl_light_functions, wgsl_model_records,
                                 wgsl_portal_geometry, wgsl_common_prefix, wgsl_fog_ring, wgsl_fog})
    source += piece;
  // The body of path 1 calls effects_ functions and reads the effects record, which none of the
  // pieces above declare, so it needs with_effects; the body of path 0 uses none of them.
  if (with_effects) source += effects_block_wgsl();
  source += body;
  return source;
}

std::string model_depth_shader_source() {
  std::string source;
  // The common prefix is left out, so its Frame record and bindings are not available here. The
  // portal functions still work because they take the portal's matrix and door vector as arguments
  // instead of reading frame.
  for (std::string_view piece : {wgsl_model_records, wgsl_portal_geometry, wgsl_depth_shader})
    source += piece;
  return source;
}

WGPUShaderModule build_model_shader(WGPUDevice device, std::string_view body, bool with_effects) {
  return create_wgsl_module(device, model_shader_source(body, with_effects), "model shader");
}

WGPUShaderModule build_depth_shader(WGPUDevice device) {
  return create_wgsl_module(device, model_depth_shader_source(), "depth shader");
}

}  // namespace tarvelo::renderer
