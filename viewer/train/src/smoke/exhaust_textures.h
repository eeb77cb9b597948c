#pragma once
// The smoke textures of a car's exhausts, worked out once per car and again only for an exhaust
// whose name has changed since.

#include <string>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/viewer/train/units/view_car.h"

namespace tarvelo::viewer {

// GLOBAL/TEXTURES/t_diesel_smoke.ace, for smoke without a texture of its own.
const core::VirtualPath& default_smoke_texture();

// The texture "name" makes in TRAINS/TRAINSET/<folder>; the default smoke texture when the name
// is empty, cannot be joined or climbs out of the content.
core::VirtualPath exhaust_texture_path(const std::string& folder, const std::string& name);

// Fills the car's list from its definition's exhausts; none for a car without them.
void make_exhaust_textures(ViewCar& car);

// The texture of the car's exhaust `index` named `name`, mending the car's list when it is short
// or was made from another name.
const core::VirtualPath& exhaust_texture(ViewCar& car, std::size_t index, const std::string& name);

}  // namespace tarvelo::viewer
