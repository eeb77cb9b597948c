/*
 * Opens render passes that clear their single target, keep the result and carry the timer's
 * timestamp writes for the given kind. A caller begins a colour or a depth pass, records its draws
 * and hands the encoder to end_pass, which finishes and releases it.
 */
#pragma once
// Render passes of one colour or one depth target, cleared and stored, timed as a kind of the pass
// timer.

#include "tarvelo/renderer/gpu_timer.h"

#include <webgpu/webgpu.h>

#include <cstdint>

namespace tarvelo::renderer {

inline WGPURenderPassEncoder begin_target_pass(WGPUCommandEncoder encoder, WGPUTextureView view,
                                               WGPUColor clear, uint8_t kind) {
  WGPURenderPassColorAttachment colour = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  colour.view = view;
  colour.loadOp = WGPULoadOp_Clear;
  colour.storeOp = WGPUStoreOp_Store;
  colour.clearValue = clear;
  // May be empty, in which case the pass runs untimed. The descriptor only points at this value,
  // so it has to stay alive until the begin call below.
  const auto writes = GpuTimer::pass_writes(kind);
  WGPURenderPassDescriptor desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  desc.colorAttachmentCount = 1;
  desc.colorAttachments = &colour;
  desc.timestampWrites = writes ? &*writes : nullptr;
  return wgpuCommandEncoderBeginRenderPass(encoder, &desc);
}

// A depth-only pass; the stencil is left alone.
inline WGPURenderPassEncoder begin_depth_pass(WGPUCommandEncoder encoder, WGPUTextureView view, float clear,
                                              uint8_t kind) {
  WGPURenderPassDepthStencilAttachment depth = WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
  depth.view = view;
  depth.depthLoadOp = WGPULoadOp_Clear;
  depth.depthStoreOp = WGPUStoreOp_Store;
  // WebGPU accepts a depth clear value from 0 to 1 only.
  depth.depthClearValue = clear;
  depth.stencilReadOnly = true;
  const auto writes = GpuTimer::pass_writes(kind);
  WGPURenderPassDescriptor desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  desc.depthStencilAttachment = &depth;
  desc.timestampWrites = writes ? &*writes : nullptr;
  return wgpuCommandEncoderBeginRenderPass(encoder, &desc);
}

// Ending comes before the release, since the command encoder cannot be finished while a pass is
// open. The handle must not be used afterwards.
inline void end_pass(WGPURenderPassEncoder pass) {
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
}

}  // namespace tarvelo::renderer
