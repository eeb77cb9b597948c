#pragma once
// The model renderer, which draws every shape of the simulator. This part builds what it draws
// with: bind group layouts, the Frame and depth frame buffers, the fallback texture "rts-unbound",
// 32 model and 10 depth pipelines and the sampler cache.

#include <webgpu/webgpu.h>

#include <memory>

namespace tarvelo::renderer {

inline constexpr int shading_paths = 2;  // 0 RTS, 1 experimental

class ModelRenderer {
 public:
  // Without an implementation: does nothing and answers neutral values.
  ModelRenderer();
  // Reads the process-wide sample count and HDR switch. Never throws for GPU failures: objects
  // that cannot be made stay null and is_ready tells.
  ModelRenderer(WGPUDevice device, WGPUTextureFormat colour_format);
  ~ModelRenderer();
  ModelRenderer(const ModelRenderer&) = delete;
  ModelRenderer& operator=(const ModelRenderer&) = delete;

  // The device, both group layouts, the Frame buffer, the fallback view and the 16 cull-back model
  // pipelines exist.
  bool is_ready() const;
  bool multi_draw_supported() const;  // the device offers indirect draws with a first instance
  bool bc_textures() const;

  WGPUDevice device() const;
  WGPUBindGroupLayout model_group_layout() const;
  WGPUBindGroupLayout frame_group_layout() const;
  WGPUBindGroupLayout depth_group_layout() const;
  WGPUBindGroupLayout effects_layout() const;
  WGPUBuffer frame_buffer() const;
  WGPUBuffer depth_frame_buffer() const;
  WGPUTextureView fallback_view() const;
  // Null for a path, index or slot out of range and for a pipeline that could not be made.
  WGPURenderPipeline model_pipeline(int path, bool cull_back, int index) const;
  WGPURenderPipeline depth_pipeline(int slot) const;
  // The sampler of a texture filter kind, made on first use; safe from model-creation tasks.
  WGPUSampler sampler_for_filter(int filter_kind) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
