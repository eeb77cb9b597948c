/*
 * Draws into textures with no window and copies the result into byte vectors, so that tests can
 * check single pixels. render and render_depth share one path: submit_commands makes an encoder,
 * record writes one cleared pass into it, submit_encoder hands it to the queue, and read_back
 * fills pixels_ and depths_. submit stops before the read-back, so pixel and depth then still
 * answer from the last read. The pipeline helpers hold no state, and their caller releases the
 * pipeline.
 */
#include "offscreen_target.h"

#include "tarvelo/renderer/device/texture_readback.h"

#include <cstring>

namespace tarvelo::renderer::testing {

GpuDevice& test_gpu() {
  // Built on the first call; later calls return the same object, failed or not, so tests check its
  // device before use.
  static GpuDevice gpu = create_gpu_device(backend_vulkan);
  return gpu;
}

WGPUShaderModule shader_module(WGPUDevice device, std::string_view wgsl) {
  WGPUShaderSourceWGSL source = WGPU_SHADER_SOURCE_WGSL_INIT;
  // The length is passed because a string_view need not end in a null.
  source.code = {wgsl.data(), wgsl.size()};
  WGPUShaderModuleDescriptor desc = WGPU_SHADER_MODULE_DESCRIPTOR_INIT;
  desc.nextInChain = &source.chain;
  return wgpuDeviceCreateShaderModule(device, &desc);
}

namespace {

WGPURenderPipeline make_test_pipeline(WGPUDevice device, std::string_view wgsl, WGPUTextureFormat format,
                                      const WGPUDepthStencilState* depth) {
  WGPUShaderModule module = shader_module(device, wgsl);

  WGPUColorTargetState target = WGPU_COLOR_TARGET_STATE_INIT;
  target.format = format;
  WGPUFragmentState fragment = WGPU_FRAGMENT_STATE_INIT;
  fragment.module = module;
  fragment.entryPoint = {"fs_main", WGPU_STRLEN};
  fragment.targetCount = 1;
  fragment.targets = &target;
  // No layout is set, so WebGPU derives the bind group layouts from the shader. Both stages come
  // from one module, so the source must hold vs_main as well as fs_main.
  WGPURenderPipelineDescriptor desc = WGPU_RENDER_PIPELINE_DESCRIPTOR_INIT;
  desc.vertex.module = module;
  desc.vertex.entryPoint = {"vs_main", WGPU_STRLEN};
  desc.depthStencil = depth;
  desc.fragment = &fragment;
  WGPURenderPipeline pipeline = wgpuDeviceCreateRenderPipeline(device, &desc);
  // The pipeline keeps what it needs of the module, so this reference can go at once.
  wgpuShaderModuleRelease(module);
  return pipeline;
}

}  // namespace

WGPURenderPipeline shader_pipeline(WGPUDevice device, std::string_view wgsl, WGPUTextureFormat format) {
  return make_test_pipeline(device, wgsl, format, nullptr);
}

WGPURenderPipeline depth_writing_pipeline(WGPUDevice device, std::string_view wgsl, WGPUTextureFormat format,
                                          WGPUCompareFunction compare) {
  WGPUDepthStencilState depth = WGPU_DEPTH_STENCIL_STATE_INIT;
  depth.format = WGPUTextureFormat_Depth32Float;
  depth.depthWriteEnabled = WGPUOptionalBool_True;
  depth.depthCompare = compare;
  return make_test_pipeline(device, wgsl, format, &depth);
}

// Keeps a reference to gpu, which must outlive the target.
OffscreenTarget::OffscreenTarget(const GpuDevice& gpu, uint32_t width, uint32_t height,
                                 WGPUTextureFormat format, bool with_depth)
    : gpu_(gpu), width_(width), height_(height) {
  WGPUTextureDescriptor desc = WGPU_TEXTURE_DESCRIPTOR_INIT;
  desc.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  desc.size = {width, height, 1};
  desc.format = format;
  texture_ = wgpuDeviceCreateTexture(gpu.device, &desc);
  view_ = wgpuTextureCreateView(texture_, nullptr);
  if (!with_depth) return;
  // desc still holds the size, so depth matches colour, as attachments of one pass must. CopySrc
  // is what lets read_back copy the texture.
  desc.usage = WGPUTextureUsage_RenderAttachment | WGPUTextureUsage_CopySrc;
  desc.format = WGPUTextureFormat_Depth32Float;
  depth_ = wgpuDeviceCreateTexture(gpu.device, &desc);
  depth_view_ = wgpuTextureCreateView(depth_, nullptr);
}

OffscreenTarget::~OffscreenTarget() {
  // The depth handles stay null without a depth target. Destroying a texture ends its use even
  // where other references remain, so a handle taken from texture() is of no use afterwards.
  if (depth_view_) wgpuTextureViewRelease(depth_view_);
  if (depth_) {
    wgpuTextureDestroy(depth_);
    wgpuTextureRelease(depth_);
  }
  if (view_) wgpuTextureViewRelease(view_);
  if (texture_) {
    wgpuTextureDestroy(texture_);
    wgpuTextureRelease(texture_);
  }
}

WGPURenderPassEncoder begin_cleared_pass(WGPUCommandEncoder encoder, WGPUTextureView colour,
                                         WGPUTextureView resolve, WGPUColor clear, WGPUTextureView depth,
                                         float depth_clear, WGPUQuerySet occlusion) {
  WGPURenderPassColorAttachment color = WGPU_RENDER_PASS_COLOR_ATTACHMENT_INIT;
  color.view = colour;
  color.resolveTarget = resolve;
  color.loadOp = WGPULoadOp_Clear;
  color.storeOp = WGPUStoreOp_Store;
  color.clearValue = clear;
  // The stencil operations stay unset, so depth must be a view of a format without stencil.
  WGPURenderPassDepthStencilAttachment depth_attachment = WGPU_RENDER_PASS_DEPTH_STENCIL_ATTACHMENT_INIT;
  depth_attachment.view = depth;
  depth_attachment.depthLoadOp = WGPULoadOp_Clear;
  depth_attachment.depthStoreOp = WGPUStoreOp_Store;
  depth_attachment.depthClearValue = depth_clear;
  WGPURenderPassDescriptor pass_desc = WGPU_RENDER_PASS_DESCRIPTOR_INIT;
  // A null view drops its attachment altogether, which is how render_depth gets a pass with depth
  // alone.
  pass_desc.colorAttachmentCount = colour ? 1 : 0;
  pass_desc.colorAttachments = colour ? &color : nullptr;
  pass_desc.depthStencilAttachment = depth ? &depth_attachment : nullptr;
  pass_desc.occlusionQuerySet = occlusion;
  return wgpuCommandEncoderBeginRenderPass(encoder, &pass_desc);
}

void OffscreenTarget::record(WGPUCommandEncoder encoder, WGPUColor clear,
                             const std::function<void(WGPURenderPassEncoder)>& draw, WGPUQuerySet occlusion,
                             bool with_colour) {
  // Depth starts at 0, the far end, so a pipeline needs a greater-type compare for nearer surfaces
  // to pass.
  WGPURenderPassEncoder pass = begin_cleared_pass(encoder, with_colour ? view_ : nullptr, nullptr, clear,
                                                  depth_view_, 0.0f, occlusion);
  // An empty draw is allowed and leaves a pass that only clears.
  if (draw) draw(pass);
  wgpuRenderPassEncoderEnd(pass);
  wgpuRenderPassEncoderRelease(pass);
}

void OffscreenTarget::submit_commands(const std::function<void(WGPUCommandEncoder)>& record_into) {
  WGPUCommandEncoder encoder = wgpuDeviceCreateCommandEncoder(gpu_.device, nullptr);
  record_into(encoder);
  submit_encoder(gpu_.device, encoder);
}

void submit_encoder(WGPUDevice device, WGPUCommandEncoder encoder) {
  // Finishing closes the encoder to further recording. The queue keeps submitted work alive, so
  // the handles can be released without waiting for the GPU.
  WGPUCommandBuffer commands = wgpuCommandEncoderFinish(encoder, nullptr);
  WGPUQueue queue = wgpuDeviceGetQueue(device);
  wgpuQueueSubmit(queue, 1, &commands);
  wgpuQueueRelease(queue);
  wgpuCommandBufferRelease(commands);
  wgpuCommandEncoderRelease(encoder);
}

bool OffscreenTarget::read_back(bool with_colour, std::string& error) {
  if (with_colour) {
    pixels_ = read_texture_rgba8(gpu_, texture_, width_, height_, error);
    // Empty bytes mean a failed read; depth is then not read and depths_ keeps its earlier
    // content.
    if (pixels_.empty()) return false;
  }
  if (depth_) depths_ = read_texture_level(gpu_, depth_, 0, error);
  return !depth_ || !depths_.empty();
}

void OffscreenTarget::submit(WGPUColor clear, const std::function<void(WGPURenderPassEncoder)>& draw) {
  submit_commands([&](WGPUCommandEncoder encoder) { record(encoder, clear, draw); });
}

bool OffscreenTarget::render(WGPUColor clear, const std::function<void(WGPURenderPassEncoder)>& draw,
                             std::string& error) {
  submit(clear, draw);
  return read_back(true, error);
}

bool OffscreenTarget::render_depth(const std::function<void(WGPURenderPassEncoder)>& draw,
                                   std::string& error) {
  // Without this check the pass would have no attachment at all, which WebGPU rejects.
  if (!depth_) {
    error = "no depth target";
    return false;
  }
  submit_commands([&](WGPUCommandEncoder encoder) { record(encoder, {}, draw, nullptr, false); });
  return read_back(false, error);
}

Rgba OffscreenTarget::pixel(uint32_t x, uint32_t y) const {
  // Four bytes a pixel in rows without padding: at width 64, pixel (32, 32) starts at (32 * 64 +
  // 32) * 4 = 8320. Only the end of the buffer is checked, so x must stay below width_.
  const size_t at = (size_t(y) * width_ + x) * 4;
  if (at + 4 > pixels_.size()) return {0, 0, 0, 0};
  return {pixels_[at], pixels_[at + 1], pixels_[at + 2], pixels_[at + 3]};
}

float OffscreenTarget::depth(uint32_t x, uint32_t y) const {
  const size_t at = (size_t(y) * width_ + x) * 4;
  float d = 0;
  // Copied bytewise because the vector holds raw bytes of 32-bit floats. Outside the data the
  // result is 0, the same as cleared depth.
  if (at + 4 <= depths_.size()) std::memcpy(&d, depths_.data() + at, 4);
  return d;
}

}  // namespace tarvelo::renderer::testing
