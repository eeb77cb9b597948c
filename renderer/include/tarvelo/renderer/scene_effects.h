#pragma once
// The Effects group (bind group 2) of the experimental shading path: its layout, the WGSL the model
// and terrain shaders append for it, and the scene effects that bind it. This build binds the
// group with every effect off: a zero Effects block and 1 × 1 maps, so shadows, occlusion,
// clustered lamps and aerial perspective all leave the light as it is.

#include <webgpu/webgpu.h>

#include <cstdint>
#include <memory>
#include <string_view>

namespace tarvelo::renderer {

inline constexpr uint64_t effects_block_bytes = 1712;

// The group-2 layout shared by the model and terrain pipelines; null on failure. The caller owns it.
WGPUBindGroupLayout create_effects_layout(WGPUDevice device);

// The Effects struct, the group-2 bindings and the effect functions.
std::string_view effects_block_wgsl();

class SceneEffects {
 public:
  explicit SceneEffects(WGPUDevice device);
  ~SceneEffects();
  SceneEffects(SceneEffects&&) noexcept;
  SceneEffects& operator=(SceneEffects&&) noexcept;
  SceneEffects(const SceneEffects&) = delete;
  SceneEffects& operator=(const SceneEffects&) = delete;

  bool is_ready() const;
  // The frame's Effects bind group; owned by this object, null when it could not be made.
  WGPUBindGroup bind_group() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
