#pragma once
// How the model renderer's pipelines and samplers are described: one model pipeline per shading
// path, cull mode and pipeline index, ten depth pipelines, one sampler per texture filter kind.

#include <webgpu/webgpu.h>

#include <array>
#include <cstdint>

namespace tarvelo::renderer {

inline constexpr int model_pipeline_indices = 8;
inline constexpr int depth_pipeline_slots = 10;
inline constexpr uint64_t model_vertex_stride = 40;

// Alpha test × 4 + blended × 2 + depth write.
constexpr int pipeline_index(bool alpha_test, bool blended, bool depth_write) {
  return (alpha_test ? 4 : 0) + (blended ? 2 : 0) + (depth_write ? 1 : 0);
}

struct ModelPipelineSetup {
  WGPUShaderModule module = nullptr;
  WGPUPipelineLayout layout = nullptr;
  WGPUTextureFormat colour_format = WGPUTextureFormat_Undefined;
  uint32_t sample_count = 1;
  bool hdr = false;
  int index = 0;  // pipeline_index of the switches
  bool cull_back = true;
};

// A model pipeline's descriptor with everything it points to; fixed in memory once made.
struct ModelPipelineDescription {
  explicit ModelPipelineDescription(const ModelPipelineSetup& setup);
  ModelPipelineDescription(const ModelPipelineDescription&) = delete;
  ModelPipelineDescription& operator=(const ModelPipelineDescription&) = delete;

  WGPURenderPipelineDescriptor descriptor;
  std::array<WGPUVertexAttribute, 5> attributes;
  WGPUVertexBufferLayout buffer;
  WGPUDepthStencilState depth;
  std::array<WGPUConstantEntry, 4> constants;  // alpha_test, alpha_to_coverage, hdr_output, blended
  WGPUBlendState blend;
  WGPUColorTargetState target;
  WGPUFragmentState fragment;
};

enum class DepthPassClass { shadow, camera };

struct DepthPipelineSlot {
  DepthPassClass pass;
  bool cutout;
  bool cull_back;
  bool portal;
  const char* fragment_entry;  // null: no fragment stage
};

// The ten depth pipelines in slot order.
const std::array<DepthPipelineSlot, depth_pipeline_slots>& depth_pipeline_slots_table();

struct DepthPipelineDescription {
  DepthPipelineDescription(int slot, WGPUShaderModule module, WGPUPipelineLayout layout);
  DepthPipelineDescription(const DepthPipelineDescription&) = delete;
  DepthPipelineDescription& operator=(const DepthPipelineDescription&) = delete;

  WGPURenderPipelineDescriptor descriptor;
  std::array<WGPUVertexAttribute, 2> attributes;  // position and uv only
  WGPUVertexBufferLayout buffer;
  WGPUDepthStencilState depth;
  WGPUFragmentState fragment;
};

// Repeat addressing; all-linear filtering gets anisotropy 16. Kinds 1 and 2 never leave level 0.
WGPUSamplerDescriptor sampler_descriptor(int filter_kind);

}  // namespace tarvelo::renderer
