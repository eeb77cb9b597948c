// The pipelines, blend states, samplers, bind groups and growing buffers of the main pass's small
// drawers.

#include "small_pipelines.h"
#include "tarvelo/renderer/device/render_switches.h"

#include "gpu_buffers.h"

namespace tarvelo::renderer {

// The descriptor points into p and into locals of this function, which need to live only until the
// create call returns.
WGPURenderPipeline create_small_pipeline(WGPUDevice device, const SmallPipeline& p) {
  if (!device || !p.module || !p.layout) return nullptr;
  WGPUVertexBufferLayout buffer = WGPU_VERTEX_BUFFER_LAYOUT_INIT;
  buffer.arrayStride = p.stride;
  buffer.stepMode = p.step;
  buffer.attributeCount = p.attributes.size();
  buffer.attributes = p.attributes.data();

  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = p.format;
  // Null turns blending off, so the fragment colour replaces the target's.
  target.blend = p.blend ? &*p.blend : nullptr;
  target.writeMask = WGPUColorWriteMask_All;
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = p.module;
  fragment.entryPoint = pipeline_text(p.fragment_entry);
  fragment.targetCount = 1;
  fragment.targets = &target;

  WGPURenderPipelineDescriptor d = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  d.label = pipeline_text(p.label);
  d.layout = p.layout;
  d.vertex.module = p.module;
  d.vertex.entryPoint = pipeline_text(p.vertex_entry);
  // A zero stride means the vertex shader gets no buffer, and the layout filled in above is
  // ignored.
  d.vertex.bufferCount = p.stride ? 1 : 0;
  d.vertex.buffers = p.stride ? &buffer : nullptr;
  d.primitive.topology = p.topology;
  d.depthStencil = p.depth ? &*p.depth : nullptr;
  d.multisample.count = p.samples;
  d.multisample.mask = 0xFFFFFFFF;
  d.fragment = &fragment;
  return wgpuDeviceCreateRenderPipeline(device, &d);
}

WGPUBlendState blend_state(WGPUBlendFactor colour_src, WGPUBlendFactor colour_dst, WGPUBlendFactor alpha_src,
                           WGPUBlendFactor alpha_dst) {
  WGPUBlendState blend = WGPU_BLEND_STATE_INIT;
  blend.color = {WGPUBlendOperation_Add, colour_src, colour_dst};
  blend.alpha = {WGPUBlendOperation_Add, alpha_src, alpha_dst};
  return blend;
}

// With a size of 256, a need of 300 and a grown of 512, the old buffer is released and a new one
// of 512 bytes takes its place. The contents are not carried over, so the caller must write them
// again, and grown must be at least need.
bool ensure_vertex_buffer(WGPUDevice device, WGPUBuffer& buffer, uint64_t& size, uint64_t need,
                          uint64_t grown, const char* label) {
  if (buffer && size >= need) return true;
  release_handle(buffer, wgpuBufferRelease);
  // Zeroed first, so a failed creation leaves a null buffer with size 0 and the next call tries
  // again.
  size = 0;
  buffer = create_filled_buffer(device, WGPUBufferUsage_Vertex, grown, label);
  if (buffer) size = grown;
  return buffer != nullptr;
}

bool write_buffer(WGPUDevice device, WGPUBuffer buffer, uint64_t offset, const void* data, uint64_t bytes) {
  // wgpuDeviceGetQueue hands out a reference of its own, which each path below has to release.
  WGPUQueue queue = device ? wgpuDeviceGetQueue(device) : nullptr;
  if (!queue || !buffer) {
    if (queue) wgpuQueueRelease(queue);
    return false;
  }
  wgpuQueueWriteBuffer(queue, buffer, offset, data, bytes);
  wgpuQueueRelease(queue);
  return true;
}

WGPUSampler make_sampler(WGPUDevice device, WGPUMipmapFilterMode mipmap, float lod_max, uint16_t anisotropy) {
  WGPUSamplerDescriptor s = WGPU_SAMPLER_DESCRIPTOR_INIT;
  s.addressModeU = s.addressModeV = s.addressModeW = WGPUAddressMode_ClampToEdge;
  s.magFilter = s.minFilter = WGPUFilterMode_Linear;
  s.mipmapFilter = mipmap;
  s.lodMinClamp = 0.0f;
  s.lodMaxClamp = lod_max;
  // Plain filtering lowers this to 1. WebGPU takes values above 1 only when all three filters are
  // linear, so a nearest mipmap mode needs 1.
  s.maxAnisotropy = sampler_anisotropy(anisotropy);
  return wgpuDeviceCreateSampler(device, &s);
}

WGPUBindGroup make_bind_group(WGPUDevice device, WGPUBindGroupLayout layout,
                              const std::vector<WGPUBindGroupEntry>& entries) {
  if (!device || !layout) return nullptr;
  // An entry left without a resource, such as a view that could not be created, is caught here
  // instead of reaching the device.
  for (const WGPUBindGroupEntry& e : entries)
    if (!e.buffer && !e.textureView && !e.sampler) return nullptr;
  WGPUBindGroupDescriptor d = WGPU_BIND_GROUP_DESCRIPTOR_INIT;
  d.layout = layout;
  d.entryCount = entries.size();
  d.entries = entries.data();
  return wgpuDeviceCreateBindGroup(device, &d);
}

WGPUBindGroupEntry view_entry(uint32_t binding, WGPUTextureView view) {
  WGPUBindGroupEntry e = WGPU_BIND_GROUP_ENTRY_INIT;
  e.binding = binding;
  e.textureView = view;
  return e;
}

WGPUBindGroupEntry sampler_entry(uint32_t binding, WGPUSampler sampler) {
  WGPUBindGroupEntry e = WGPU_BIND_GROUP_ENTRY_INIT;
  e.binding = binding;
  e.sampler = sampler;
  return e;
}

}  // namespace tarvelo::renderer
