#pragma once
// Pieces of render pipeline descriptors that the model and terrain pipelines spell alike.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <initializer_list>

namespace tarvelo::renderer {

inline WGPUStringView pipeline_text(const char* s) { return {s, WGPU_STRLEN}; }

inline WGPUStencilFaceState stencil_keep() {
  WGPUStencilFaceState face = WGPU_STENCIL_FACE_STATE_INIT;
  face.compare = WGPUCompareFunction_Always;
  face.failOp = WGPUStencilOperation_Keep;
  face.depthFailOp = WGPUStencilOperation_Keep;
  face.passOp = WGPUStencilOperation_Keep;
  return face;
}

// Depth32Float with no stencil use.
inline WGPUDepthStencilState depth_state(bool write, WGPUCompareFunction compare) {
  WGPUDepthStencilState depth = WGPU_DEPTH_STENCIL_STATE_INIT;
  depth.format = WGPUTextureFormat_Depth32Float;
  depth.depthWriteEnabled = write ? WGPUOptionalBool_True : WGPUOptionalBool_False;
  depth.depthCompare = compare;
  depth.stencilFront = stencil_keep();
  depth.stencilBack = stencil_keep();
  depth.stencilReadMask = 0xFFFFFFFF;
  depth.stencilWriteMask = 0xFFFFFFFF;
  return depth;
}

inline WGPUVertexAttribute attribute(WGPUVertexFormat format, uint64_t offset, uint32_t location) {
  WGPUVertexAttribute a = WGPU_VERTEX_ATTRIBUTE_INIT;
  a.format = format;
  a.offset = offset;
  a.shaderLocation = location;
  return a;
}

// A boolean override of the shader, 1.0 when on.
inline WGPUConstantEntry constant(const char* key, bool on) {
  WGPUConstantEntry c = WGPU_CONSTANT_ENTRY_INIT;
  c.key = pipeline_text(key);
  c.value = on ? 1.0 : 0.0;
  return c;
}

// colour = source × source alpha + destination × (1 − source alpha), alpha alike.
inline WGPUBlendState alpha_blending() {
  WGPUBlendState blend = WGPU_BLEND_STATE_INIT;
  for (WGPUBlendComponent* c : {&blend.color, &blend.alpha}) {
    c->operation = WGPUBlendOperation_Add;
    c->srcFactor = WGPUBlendFactor_SrcAlpha;
    c->dstFactor = WGPUBlendFactor_OneMinusSrcAlpha;
  }
  return blend;
}

}  // namespace tarvelo::renderer
