// The trains' lights in the route scene: their glows drawn in the late pass, each texture loaded
// once; their beams and the cab lamps go to the frame's lighting.
#include "route_scene_object.h"

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/textures/ace_reader.h"

namespace tarvelo::viewer {

void RouteScene::draw_train_lights(WGPURenderPassEncoder pass, const FrameView& view) {
  if (!sprites_ || !trains_) return;
  const std::vector<TrainLightSprite>* lights = trains_->light_sprites();
  if (!lights || lights->empty()) return;
  std::vector<renderer::LightSprite> sprites;
  sprites.reserve(lights->size());
  for (const TrainLightSprite& light : *lights) {
    renderer::LightSprite& sprite = sprites.emplace_back(light.sprite);
    sprite.texture = light.texture.empty() ? 0 : train_light_texture(light.texture);
  }
  sprites_->upload(std::move(sprites));
  sprites_->draw(pass, view.projection, view.view, view.height, !experimental_shading_);
}

// A texture that fails to load keeps the built-in glow and is not tried again.
std::uint32_t RouteScene::train_light_texture(std::string_view path) {
  const std::optional<core::VirtualPath> parsed = core::VirtualPath::parse(path);
  if (!parsed) return 0;
  const auto [it, added] = train_light_textures_.try_emplace(parsed->key, 0);
  if (!added || !setup_.vfs) return it->second;
  const formats::AceDecodeResult decoded = formats::load_ace(*setup_.vfs, *parsed);
  if (decoded.image) {
    const formats::AceImage& image = *decoded.image;
    it->second = sprites_->add_texture({image.width, image.height, &image.pixels, &image.mips});
  }
  return it->second;
}

const std::vector<renderer::LightRecord>* RouteScene::cab_lamp_records() {
  cab_lamp_records_.clear();
  if (const std::vector<LightParams>* lamps = trains_ ? trains_->cab_lamps() : nullptr)
    for (const LightParams& lamp : *lamps) cab_lamp_records_.push_back(lamp.record());
  return &cab_lamp_records_;
}

}  // namespace tarvelo::viewer
