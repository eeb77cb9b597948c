#pragma once
// Rain and snow drawn as camera-facing sprites around the camera (see PrecipitationParticles).

#include <memory>
#include <optional>
#include <vector>

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>

#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/overlays/light_sprites.h"
#include "tarvelo/viewer/scenes/effects/precipitation_particles.h"

namespace tarvelo::viewer {

class ParticleEffects {
 public:
  ParticleEffects(WGPUDevice device, WGPUTextureFormat colour_format,
                  std::shared_ptr<const core::Vfs> content);
  bool is_ready() const { return sprites_->is_ready(); }

  // A new environment; the texture is looked up in the folders in order.
  void configure(const std::optional<formats::PrecipitationSettings>& block,
                 std::vector<formats::WindLayer> wind, const std::vector<core::VirtualPath>& search);
  void spawn(float dt, const glm::vec3& eye, const glm::vec3& side, float intensity, const glm::vec4& colour);
  void draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view, float height);

  size_t particle_count() const { return particles_.particles().size(); }
  bool snow() const { return particles_.snow(); }
  const renderer::LightSprites& sprites() const { return *sprites_; }

  // The decoded texture's sprite index; 0 (and a line on standard output) when it cannot be read.
  static uint32_t load_texture(renderer::LightSprites& sprites, const core::Vfs& content,
                               const core::VirtualPath& path);

 private:
  std::unique_ptr<renderer::LightSprites> sprites_;
  std::shared_ptr<const core::Vfs> content_;
  PrecipitationParticles particles_;
  bool uploaded_ = false;
};

}  // namespace tarvelo::viewer
