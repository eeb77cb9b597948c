#pragma once
// What the small pipelines of the main pass (light sprites, cab screens, lines) build alike: a
// pipeline of one module with at most one vertex buffer and one colour target, the blend states
// they name, their samplers and bind groups, and vertex buffers that only grow.

#include "models/pipeline_parts.h"

#include <webgpu/webgpu.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvelo::renderer {

struct SmallPipeline {
  const char* label = "";
  WGPUShaderModule module = nullptr;
  WGPUPipelineLayout layout = nullptr;
  const char* vertex_entry = "vs_main";
  const char* fragment_entry = "fs_main";
  uint64_t stride = 0;  // 0: no vertex buffer
  WGPUVertexStepMode step = WGPUVertexStepMode_Vertex;
  std::vector<WGPUVertexAttribute> attributes;
  WGPUPrimitiveTopology topology = WGPUPrimitiveTopology_TriangleList;
  std::optional<WGPUDepthStencilState> depth;
  uint32_t samples = 1;
  WGPUTextureFormat format = WGPUTextureFormat_Undefined;
  std::optional<WGPUBlendState> blend;
};

// Null when the module or the layout is missing or the device refuses.
WGPURenderPipeline create_small_pipeline(WGPUDevice device, const SmallPipeline& p);

// colour = src × colour_src + dst × colour_dst, alpha likewise, all added.
WGPUBlendState blend_state(WGPUBlendFactor colour_src, WGPUBlendFactor colour_dst, WGPUBlendFactor alpha_src,
                           WGPUBlendFactor alpha_dst);

// Makes sure the buffer holds at least `need` bytes, replacing it by one of `grown` bytes
// (vertex and copy destination) when it is smaller; false when there is no such buffer then.
bool ensure_vertex_buffer(WGPUDevice device, WGPUBuffer& buffer, uint64_t& size, uint64_t need,
                          uint64_t grown, const char* label);

// Writes through the device's queue; false without a queue.
bool write_buffer(WGPUDevice device, WGPUBuffer buffer, uint64_t offset, const void* data, uint64_t bytes);

// Clamped to the edge, linear magnification and minification, level of detail from 0.
WGPUSampler make_sampler(WGPUDevice device, WGPUMipmapFilterMode mipmap, float lod_max, uint16_t anisotropy);

// Null when an entry binds nothing or the device refuses.
WGPUBindGroup make_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                              const std::vector<WGPUBindGroupEntry>& entries);
WGPUBindGroupEntry view_entry(uint32_t binding, WGPUTextureView view);
WGPUBindGroupEntry sampler_entry(uint32_t binding, WGPUSampler sampler);

template <typename Handle, typename Release>
void release_handle(Handle& handle, Release release) {
  if (handle) release(handle);
  handle = nullptr;
}

}  // namespace tarvelo::renderer
