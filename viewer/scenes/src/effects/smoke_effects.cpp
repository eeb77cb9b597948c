#include "tarvelo/viewer/scenes/effects/smoke_effects.h"

#include "tarvelo/viewer/scenes/effects/particle_effects.h"

namespace tarvelo::viewer {

SmokeEffects::SmokeEffects(WGPUDevice device, WGPUTextureFormat colour_format,
                           std::shared_ptr<const core::Vfs> content)
    : sprites_(std::make_unique<renderer::LightSprites>(device, colour_format)),
      content_(std::move(content)),
      puffs_([this](const core::VirtualPath& path) -> uint32_t {
        // A missing texture is quietly the built-in glow; only a damaged one is reported.
        if (!content_ || path.above_root || !content_->exists(path)) return 0;
        return ParticleEffects::load_texture(*sprites_, *content_, path);
      }) {
  // A puff's quad spans exactly ± its radius.
  sprites_->set_fov_factor(1.0f);
}

void SmokeEffects::update(float dt, const std::vector<SmokeSource>& sources, const glm::vec4& colour) {
  sprites_->upload(puffs_.update(dt, sources, colour));
}

void SmokeEffects::draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
                        float height) {
  if (puffs_.emitter_count() > 0)
    sprites_->draw(pass, projection, view, height, renderer::sprite_mode_premultiplied);
}

}  // namespace tarvelo::viewer
