/*
 * Resolves a terrain texture's name to a path under the route's TERRTEX folder, trying the
 * season's subfolders from most to least specific before the folder itself.
 */
#include "tarvelo/renderer/terrain/terrain_texture_path.h"

#include "tarvelo/core/vfs.h"

#include <string>
#include <vector>

namespace tarvelo::renderer {

namespace {

std::vector<const char*> season_folders(uint8_t season, bool snow) {
  switch (season) {
    case 0:
      return snow ? std::vector<const char*>{"SPRINGSNOW", "SNOW", "SPRING"}
                  : std::vector<const char*>{"SPRING"};
    case 2:
      return snow ? std::vector<const char*>{"AUTUMNSNOW", "SNOW", "AUTUMN"}
                  : std::vector<const char*>{"AUTUMN"};
    case 3:
      // Season 3 uses SNOW in any weather; snowfall only puts WINTERSNOW ahead of it.
      return snow ? std::vector<const char*>{"WINTERSNOW", "SNOW"} : std::vector<const char*>{"SNOW"};
    default:
      // Season 1 lands here too: with no subfolders, the search goes straight to TERRTEX.
      return {};
  }
}

}  // namespace

std::optional<core::VirtualPath> terrain_texture_path(const core::Vfs& vfs,
                                                      const core::VirtualPath& route_folder,
                                                      std::string_view file_name, uint8_t season,
                                                      uint8_t weather) {
  const std::optional<core::VirtualPath> terrtex = route_folder.join("TERRTEX");
  if (!terrtex) return std::nullopt;
  for (const char* folder : season_folders(season, weather == 1)) {
    const std::optional<core::VirtualPath> candidate =
        terrtex->join(std::string(folder) + "/" + std::string(file_name));
    if (candidate && vfs.exists(*candidate)) return candidate;
  }
  // Returned without an existence check, so a missing file shows up only when it is loaded.
  return terrtex->join(file_name);
}

}  // namespace tarvelo::renderer
