#pragma once
// A small colour target to draw into and read back, shared by the GPU tests.

#include "tarvelo/renderer/device/gpu_device.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::renderer::testing {

// The tests' device on lavapipe's Vulkan, made once per test program.
GpuDevice& test_gpu();

// vs_main of a triangle that covers the whole target, to put before a fragment stage.
inline constexpr std::string_view whole_target_wgsl = R"(
@vertex
fn vs_main(@builtin(vertex_index) i: u32) -> @builtin(position) vec4<f32> {
    var corners = array<vec2<f32>, 3>(vec2<f32>(-1.0, -1.0), vec2<f32>(3.0, -1.0), vec2<f32>(-1.0, 3.0));
    return vec4<f32>(corners[i], 0.0, 1.0);
}
)";

WGPUShaderModule shader_module(WGPUDevice device, std::string_view wgsl);

// Finishes the encoder, submits its commands and releases both.
void submit_encoder(WGPUDevice device, WGPUCommandEncoder encoder);

// A pipeline of the shader's vs_main and fs_main drawing into one colour target of the format,
// with the bind group layout the shader implies.
WGPURenderPipeline shader_pipeline(WGPUDevice device, std::string_view wgsl, WGPUTextureFormat format);
// The same drawing into a Depth32Float target too, writing depth with the compare given.
WGPURenderPipeline depth_writing_pipeline(WGPUDevice device, std::string_view wgsl, WGPUTextureFormat format,
                                          WGPUCompareFunction compare);

struct Rgba {
  uint8_t r, g, b, a;
  bool operator==(const Rgba&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Rgba& c) {
  return os << "rgba(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ", " << int(c.a) << ")";
}

// Begins a pass that clears its colour (resolved into `resolve` when given) and its depth; either
// view may be null.
WGPURenderPassEncoder begin_cleared_pass(WGPUCommandEncoder encoder, WGPUTextureView colour,
                                         WGPUTextureView resolve, WGPUColor clear, WGPUTextureView depth,
                                         float depth_clear, WGPUQuerySet occlusion = nullptr);

class OffscreenTarget {
 public:
  // With depth, a Depth32Float target cleared to 0 (far, in reversed depth) joins each pass.
  OffscreenTarget(const GpuDevice& gpu, uint32_t width, uint32_t height,
                  WGPUTextureFormat format = WGPUTextureFormat_RGBA8Unorm, bool with_depth = false);
  ~OffscreenTarget();
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  // Clears to the colour, lets draw record into the pass, submits, and reads the pixels (and the
  // depth, when there is a depth target) back.
  bool render(WGPUColor clear, const std::function<void(WGPURenderPassEncoder)>& draw, std::string& error);
  // Records and submits the pass without reading anything back.
  void submit(WGPUColor clear, const std::function<void(WGPURenderPassEncoder)>& draw);
  // The same with the depth target alone in the pass; reads the depth back.
  bool render_depth(const std::function<void(WGPURenderPassEncoder)>& draw, std::string& error);
  // Records one pass into the encoder, counting occlusion into the query set when one is given.
  void record(WGPUCommandEncoder encoder, WGPUColor clear,
              const std::function<void(WGPURenderPassEncoder)>& draw, WGPUQuerySet occlusion = nullptr,
              bool with_colour = true);

  Rgba pixel(uint32_t x, uint32_t y) const;
  float depth(uint32_t x, uint32_t y) const;  // as read back by the last render
  const std::vector<uint8_t>& pixels() const { return pixels_; }
  uint32_t width() const { return width_; }
  uint32_t height() const { return height_; }
  WGPUTexture texture() const { return texture_; }

 private:
  const GpuDevice& gpu_;
  uint32_t width_, height_;
  WGPUTexture texture_ = nullptr;
  WGPUTextureView view_ = nullptr;
  WGPUTexture depth_ = nullptr;
  WGPUTextureView depth_view_ = nullptr;
  std::vector<uint8_t> pixels_;
  std::vector<uint8_t> depths_;

  void submit_commands(const std::function<void(WGPUCommandEncoder)>& record_into);
  bool read_back(bool with_colour, std::string& error);
};

}  // namespace tarvelo::renderer::testing
