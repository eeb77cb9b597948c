#pragma once
// The sky a route's environment describes: textured dome layers and the satellites (sun, moon) as
// quads, and the 128² sky reflection probe the program's water reflects.

#include "tarvelo/renderer/sky/sky_environment.h"

#include <tarvelo/core/vfs.h>
#include <tarvelo/core/virtual_path.h>
#include <tarvelo/formats/world/environment_file.h>

#include <webgpu/webgpu.h>

#include <glm/mat4x4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarvelo::renderer {

inline constexpr uint32_t sky_probe_size = 128;

// Face h of the probe (0..5: +x, -x, +y, -y, +z, -z) as a view without translation, and the
// probe's square reversed-depth projection (1 at 1 m, 0 at 100000 m).
glm::mat4 probe_face_view(uint32_t face);
glm::mat4 probe_projection();

class SkyLayers {
 public:
  // Draws the probe's face `face` (1..6) into the pass.
  using FaceCallback = std::function<void(WGPURenderPassEncoder pass, const glm::mat4& projection,
                                          const glm::mat4& view, uint32_t face)>;

  SkyLayers();  // an empty handle: draws nothing
  SkyLayers(WGPUDevice device, WGPUTextureFormat colour_format);
  ~SkyLayers();
  SkyLayers(SkyLayers&&) noexcept;
  SkyLayers& operator=(SkyLayers&&) noexcept;

  bool is_ready() const;
  // The environment must outlive the next load; textures are looked up in the folders in order.
  void load(const formats::EnvironmentFile& environment, const core::Vfs& vfs,
            const std::vector<core::VirtualPath>& texture_folders);
  // The content mode, in the main view: layers and satellites behind everything.
  void draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
            const SkyEnvironment& state);
  // The native-sky mode: the satellites after the sun, on the far plane, into slot `face` (0..6).
  void draw_face(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
                 const SkyEnvironment& state, uint32_t face);
  // All six probe faces until they have all been drawn once, then one a call in turn. With a
  // callback it fills each face; without, the content's layers do.
  void record_probe(WGPUCommandEncoder encoder, const SkyEnvironment& state, const FaceCallback& callback);
  // The probe's cube view once every face holds the sky, else null.
  WGPUTextureView probe_active() const;

  // For inspection: the address mode of each loaded layer's and satellite's sampler, in order
  // (layers first); undefined for items without a texture.
  std::vector<WGPUAddressMode> item_address_modes() const;
  WGPUTexture probe_texture() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvelo::renderer
