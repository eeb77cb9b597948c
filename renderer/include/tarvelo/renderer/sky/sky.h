#pragma once
// The program's own sky: an atmosphere table drawn every frame, volumetric clouds marched at half
// resolution with history, stars and the sun, and the clouds' shadow on the ground. It also gives
// the frame its fog colour, fog ring and cloud shadow.

#include "tarvelo/renderer/sky/sky_frame_state.h"

#include <webgpu/webgpu.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>

namespace tarvelo::renderer {

inline constexpr uint32_t sky_faces = 7;  // the main view and the probe's six

class Sky {
 public:
  Sky();  // an empty handle: draws nothing, queries give their defaults
  // Builds the noise volumes on eight tasks, the textures and the pipelines; a failure leaves
  // the sky not ready and is never thrown.
  Sky(WGPUDevice device, WGPUTextureFormat colour_format);
  ~Sky();
  Sky(Sky&&) noexcept;
  Sky& operator=(Sky&&) noexcept;

  bool is_ready() const;
  void update(const SkyInput& input);
  // Before the main pass: the clouds at half the view's size and, when due, the cloud shadow.
  void record_clouds(WGPUCommandEncoder encoder, const glm::mat4& projection, const glm::mat4& view,
                     uint32_t width, uint32_t height);
  // Face 0 is the main view, 1 to 6 the probe's faces; fills pixels at the far depth 0.
  void draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view, uint32_t face);
  // After the main pass: the atmosphere table the next frame's sky reads.
  void record_tables(WGPUCommandEncoder encoder);

  CloudShadow cloud_shadow() const;
  FogRing fog_ring() const;
  glm::vec3 fog_colour() const;

  // For inspection: the atmosphere table (RGBA16Float, 256 × 128), the cloud shadow map in use
  // (R8Unorm, 1024 × 1024), the size of the cloud targets and the history weight of the last cloud
  // pass.
  WGPUTexture atmosphere_table() const;
  WGPUTexture cloud_shadow_texture() const;
  uint32_t cloud_width() const;
  uint32_t cloud_height() const;
  float last_cloud_weight() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
