#include "smoke/exhaust_textures.h"

namespace tarvelo::viewer {
const core::VirtualPath& default_smoke_texture() {
  static const core::VirtualPath path = *core::VirtualPath::parse("GLOBAL/TEXTURES/t_diesel_smoke.ace");
  return path;
}

core::VirtualPath exhaust_texture_path(const std::string& folder, const std::string& name) {
  std::optional<core::VirtualPath> texture;
  if (!name.empty())
    if (const auto in = core::VirtualPath::parse("TRAINS/TRAINSET/" + folder)) texture = in->join(name);
  // A name that climbs out of the content is no texture of the car's.
  return texture && !texture->above_root ? std::move(*texture) : default_smoke_texture();
}

void make_exhaust_textures(ViewCar& car) {
  car.exhaust_textures.clear();
  if (!car.definition || !car.definition->engine) return;
  for (const formats::DieselExhaust& exhaust : car.definition->engine->exhausts)
    car.exhaust_textures.push_back({exhaust.texture, exhaust_texture_path(car.folder, exhaust.texture)});
}

const core::VirtualPath& exhaust_texture(ViewCar& car, std::size_t index, const std::string& name) {
  if (car.exhaust_textures.size() <= index) car.exhaust_textures.resize(index + 1);
  ExhaustTexture& slot = car.exhaust_textures[index];
  // An empty slot made by the resize above holds no path yet; a real one always does.
  if (slot.path.key.empty() || slot.name != name) slot = {name, exhaust_texture_path(car.folder, name)};
  return slot.path;
}

}  // namespace tarvelo::viewer
