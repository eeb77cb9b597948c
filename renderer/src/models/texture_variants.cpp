/*
 * Turns an alternative-texture number and the season, weather and night state into the variant
 * folder names that resolve_texture takes, in order of priority. An empty list leaves only the
 * base paths.
 */
#include "tarvelo/renderer/models/texture_resolution.h"

#include <algorithm>

namespace tarvelo::renderer {

// Season 3 counts as snowing in any weather and season 1 in none; the others need weather 1.
bool is_snowing(const TextureVariant& variant) {
  return variant.season == 3 || (variant.season != 1 && variant.weather == 1);
}

std::vector<std::string> variant_folders(int32_t alternative_texture, const TextureVariant& variant) {
  const bool snow_weather = variant.weather == 1;
  switch (alternative_texture) {
    case 0:
      return {};
    case 252:  // seasonal folders; their snow variant follows the weather alone
      switch (variant.season) {
        case 0:
          return {snow_weather ? "SPRINGSNOW" : "SPRING"};
        case 2:
          return {snow_weather ? "AUTUMNSNOW" : "AUTUMN"};
        case 3:
          return {snow_weather ? "WINTERSNOW" : "WINTER"};
        // Season 1 lands here and gets no folder, even with weather 1.
        default:
          return {};
      }
    case 256:
      if (variant.night) return {"NIGHT"};
      return {};
    case 257:
      // Night is tested first, so a snowy night gives NIGHT alone.
      if (variant.night) return {"NIGHT"};
      if (is_snowing(variant)) return {"SNOW"};
      return {};
    default:
      if (is_snowing(variant)) return {"SNOW"};
      return {};
  }
}

std::vector<std::string> night_variant_folders(int32_t alternative_texture, bool has_fullbright,
                                               const TextureVariant& variant) {
  std::vector<std::string> folders = variant_folders(alternative_texture, variant);
  if (variant.fullbright_day && has_fullbright &&
      std::find(folders.begin(), folders.end(), "NIGHT") != folders.end())
    folders.push_back("fullbright-day");
  return folders;
}

}  // namespace tarvelo::renderer
