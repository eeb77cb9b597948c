#pragma once
// A copy of the main pass's multisampled depth into a single-sample depth texture that can be
// copied out, for a post-processing layer outside the viewer.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>

namespace tarvelo::renderer {

class DepthExport {
 public:
  explicit DepthExport(WGPUDevice device);
  ~DepthExport();
  DepthExport(const DepthExport&) = delete;
  DepthExport& operator=(const DepthExport&) = delete;

  bool is_ready() const;
  // Copies sample 0 of every pixel, remaking the target when the size changed; nothing when the
  // view is null or a size is 0.
  void record(WGPUCommandEncoder encoder, WGPUTextureView multisampled_depth, uint32_t width,
              uint32_t height);
  // The target of the last copy, Depth32Float with copy-source usage; null before the first. Not
  // owned by the caller.
  WGPUTexture depth_texture() const;
  WGPUTextureView depth_view() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
