#pragma once
// Render passes of one colour or one depth target, cleared and stored, timed as a kind of the pass
// timer.

#include "tarvelo/renderer/device/gpu_timer.h"

#include <webgpu/webgpu.h>

#include <cstdint>

namespace tarvelo::renderer {

// The pass of the descriptor, with the timer's writes for the kind.
inline WGPURenderPassEncoder begin_timed_pass(WGPUCommandEncoder encoder, WGPURenderPassDescriptor& desc,
                                              uint8_t kind) {
  const auto writes = GpuTimer::pass_writes(kind);
  desc.timestampWrites = writes ? &*writes : nullptr;
  return wgpuCommandEncoderBeginRenderPass(encoder, &desc);
}

// With `keep`, the target is loaded rather than cleared.
inline WGPURenderPassEncoder begin_target_pass(WGPUCommandEncoder encoder, WGPUTextureView view,
                                               WGPUColor clear, uint8_t kind, bool keep = false) {
  WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  colour.view = view;
  colour.loadOp = keep ? WGPULoadOp_Load : WGPULoadOp_Clear;
  colour.storeOp = WGPUStoreOp_Store;
  colour.clearValue = clear;
  WGPURenderPassDescriptor desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  desc.colorAttachmentCount = 1;
  desc.colorAttachments = &colour;
  return begin_timed_pass(encoder, desc, kind);
}

// A depth-only pass; the stencil is left alone.
inline WGPURenderPassEncoder begin_depth_pass(WGPUCommandEncoder encoder, WGPUTextureView view, float clear,
                                              uint8_t kind) {
  WGPURenderPassDepthStencilAttachment depth = WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
  depth.view = view;
  depth.depthLoadOp = WGPULoadOp_Clear;
  depth.depthStoreOp = WGPUStoreOp_Store;
  depth.depthClearValue = clear;
  depth.stencilReadOnly = true;
  WGPURenderPassDescriptor desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  desc.depthStencilAttachment = &depth;
  return begin_timed_pass(encoder, desc, kind);
}

inline void end_pass(WGPURenderPassEncoder pass) {
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
}

}  // namespace tarvelo::renderer
