/*
 * Draws falling precipitation as textured sprites. configure looks up the flake texture and hands
 * it with the wind to the particle simulation; after that spawn steps the flakes and uploads their
 * sprites, and draw puts them on screen. The flag uploaded_ links the two, telling draw whether
 * the last spawn left anything to show.
 */
#include "tarvelo/viewer/scenes/effects/particle_effects.h"

#include <cstdio>

#include "tarvelo/formats/textures/ace_reader.h"

namespace tarvelo::viewer {

ParticleEffects::ParticleEffects(WGPUDevice device, WGPUTextureFormat colour_format,
                                 std::shared_ptr<const core::Vfs> content)
    : sprites_(std::make_unique<renderer::LightSprites>(device, colour_format)),
      content_(std::move(content)) {
  // A flake's quad spans exactly ± its radius.
  sprites_->set_fov_factor(1.0f);
}

// Returns the texture's number within the given sprites, or 0 after printing the reason when the
// file cannot be decoded. It uses no member, so SmokeEffects can call it with sprites of its own.
uint32_t ParticleEffects::load_texture(renderer::LightSprites& sprites, const core::Vfs& content,
                                       const core::VirtualPath& path) {
  const formats::AceDecodeResult decoded = formats::load_ace(content, path);
  if (!decoded.image) {
    std::printf("effect texture %s: %s\n", path.text.c_str(), decoded.error.c_str());
    std::fflush(stdout);
    return 0;
  }
  const formats::AceImage& image = *decoded.image;
  // The upload points into the decoded image, which must stay alive until add_texture returns.
  const renderer::Rgba8Image upload{image.width, image.height, &image.pixels, &image.mips};
  return sprites.add_texture(upload);
}

void ParticleEffects::configure(const std::optional<formats::PrecipitationSettings>& block,
                                std::vector<formats::WindLayer> wind,
                                const std::vector<core::VirtualPath>& search) {
  uint32_t texture = 0;
  if (block && content_) {
    for (const core::VirtualPath& folder : search) {
      if (block->shader.texture.empty()) break;
      const auto path = folder.join(block->shader.texture);
      if (path && !path->above_root && content_->exists(*path)) {
        texture = load_texture(*sprites_, *content_, *path);
        // The first folder that has the file ends the search, even when decoding fails and the
        // texture stays 0.
        break;
      }
    }
  }
  particles_.configure(block, std::move(wind), texture);
}

void ParticleEffects::spawn(float dt, const glm::vec3& eye, const glm::vec3& side, float intensity,
                            const glm::vec4& colour) {
  // Cleared first, so that draw skips the previous sprites when this step leaves no flakes.
  uploaded_ = false;
  std::vector<renderer::LightSprite> sprites = particles_.step(dt, eye, side, intensity, colour);
  if (particles_.particles().empty()) return;
  sprites_->upload(std::move(sprites));
  uploaded_ = true;
}

void ParticleEffects::draw(WGPURenderPassEncoder pass, const glm::mat4& projection, const glm::mat4& view,
                           float height) {
  if (uploaded_ && particle_count() > 0)
    sprites_->draw(pass, projection, view, height, renderer::sprite_mode_premultiplied);
}

}  // namespace tarvelo::viewer
