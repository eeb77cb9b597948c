/*
 * Builds bind group layout entries and turns lists of them into layouts and pipeline layouts. Each
 * entry function starts from the library's init value and fills in one kind of resource, which is
 * how WebGPU tells buffer, texture and sampler entries apart. The layouts passed to
 * make_pipeline_layout are numbered by position: the first is group 0 in the shaders. Both kinds
 * of layout belong to the caller, who releases them.
 */
#pragma once
// Entries of bind group layouts, as the renderer's layouts spell them.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

// A min_size of 0 postpones the size check to the draw call; any other value is checked when the
// bind group is made. With dynamic_offset, an offset must be supplied each time the group is set.
inline WGPUBindGroupLayoutEntry buffer_layout_entry(uint32_t binding, WGPUShaderStage visibility,
                                                    WGPUBufferBindingType type, uint64_t min_size,
                                                    bool dynamic_offset = false) {
  WGPUBindGroupLayoutEntry e = WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT;
  e.binding = binding;
  e.visibility = visibility;
  e.buffer.type = type;
  e.buffer.hasDynamicOffset = dynamic_offset;
  e.buffer.minBindingSize = min_size;
  return e;
}

inline WGPUBindGroupLayoutEntry texture_layout_entry(uint32_t binding, WGPUTextureSampleType type,
                                                     WGPUTextureViewDimension dimension) {
  WGPUBindGroupLayoutEntry e = WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT;
  e.binding = binding;
  // Fixed to the fragment stage, so a vertex shader cannot use a texture entered this way.
  e.visibility = WGPUShaderStage_Fragment;
  e.texture.sampleType = type;
  e.texture.viewDimension = dimension;
  return e;
}

inline WGPUBindGroupLayoutEntry sampler_layout_entry(uint32_t binding, WGPUSamplerBindingType type) {
  WGPUBindGroupLayoutEntry e = WGPU_BIND_GROUP_LAYOUT_ENTRY_INIT;
  e.binding = binding;
  e.visibility = WGPUShaderStage_Fragment;
  e.sampler.type = type;
  return e;
}

inline WGPUBindGroupLayout make_layout(WGPUDevice device, const char* label,
                                       const std::vector<WGPUBindGroupLayoutEntry>& entries) {
  WGPUBindGroupLayoutDescriptor desc = WGPU_BIND_GROUP_LAYOUT_DESCRIPTOR_INIT;
  desc.label = {label, WGPU_STRLEN};
  desc.entryCount = entries.size();
  desc.entries = entries.data();
  return wgpuDeviceCreateBindGroupLayout(device, &desc);
}

// Null when one of the groups is missing.
inline WGPUPipelineLayout make_pipeline_layout(WGPUDevice device,
                                               const std::vector<WGPUBindGroupLayout>& groups) {
  // A null left by a failed make_layout stops here and does not reach the library.
  for (WGPUBindGroupLayout g : groups)
    if (!g) return nullptr;
  WGPUPipelineLayoutDescriptor desc = WGPU_PIPELINE_LAYOUT_DESCRIPTOR_INIT;
  desc.bindGroupLayoutCount = groups.size();
  desc.bindGroupLayouts = groups.data();
  return wgpuDeviceCreatePipelineLayout(device, &desc);
}

}  // namespace tarvelo::renderer
