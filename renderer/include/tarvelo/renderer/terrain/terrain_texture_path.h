#pragma once
// Where a terrain texture of a season and weather lies under the route's TERRTEX folder.

#include "tarvelo/core/virtual_path.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {

// Seasons 0 spring to 3 winter; weather 1 is snow. The first season folder that holds the file,
// else the file directly under TERRTEX whether it exists or not; nothing when TERRTEX cannot be
// joined to the route folder.
std::optional<core::VirtualPath> terrain_texture_path(const core::Vfs& vfs,
                                                      const core::VirtualPath& route_folder,
                                                      std::string_view file_name, uint8_t season,
                                                      uint8_t weather);

}  // namespace tarvelo::renderer
