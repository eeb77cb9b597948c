#pragma once
// The locomotives' exhaust smoke drawn as camera-facing sprites (see SmokePuffs for the stepping).

#include <memory>
#include <vector>

#include <webgpu/webgpu.h>
#include <glm/mat4x4.hpp>

#include "tarvelo/core/vfs.h"
#include "tarvelo/renderer/overlays/light_sprites.h"
#include "tarvelo/viewer/scenes/effects/smoke_puffs.h"

namespace tarvelo::viewer {

class SmokeEffects {
 public:
  SmokeEffects(WGPUDevice device, WGPUTextureFormat colour_format, std::shared_ptr<const core::Vfs> content);
  bool is_ready() const { return sprites_->is_ready(); }

  void set_wind(std::vector<formats::WindLayer> wind) { puffs_.set_wind(std::move(wind)); }
  // Once a frame; `colour` is the frame's particle light.
  void update(float dt, const std::vector<SmokeSource>& sources, const glm::vec4& colour);
  void shift_origin(const glm::vec3& shift) { puffs_.shift_origin(shift); }
  void draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view, float height);

  size_t puff_count() const { return puffs_.puff_count(); }
  size_t emitter_count() const { return puffs_.emitter_count(); }
  const renderer::LightSprites& sprites() const { return *sprites_; }

 private:
  std::unique_ptr<renderer::LightSprites> sprites_;
  std::shared_ptr<const core::Vfs> content_;
  SmokePuffs puffs_;
};

}  // namespace tarvelo::viewer
