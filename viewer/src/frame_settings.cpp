/*
 * Copies graphics options both ways between the live frame settings and the graphics record. One
 * macro list drives both directions, so a field named there must exist in both structs and travels
 * each way.
 */
#include "tarvelo/viewer/frame_settings.h"

namespace tarvelo::viewer {

// The fields that the graphics record and the live settings share, under the same names.
// clang-format off
#define TARVELO_SHARED_GRAPHICS_FIELDS(X) \
  X(tone_mode) X(exposure) X(night_exposure) X(saturation) X(effect_shadows) X(effect_clusters) \
  X(effect_ao) X(ao_low) X(effect_aerial) X(shadow_distance) X(shadow_quality) X(shadow_cascades) \
  X(shadow_softness) X(shadow_cache) X(shadow_cab) X(lamps_daylight) X(ground_bounce) \
  X(lamp_shadows) X(physical_falloff) X(light_range) X(headlight_reach) X(night_ambient) \
  X(light_fullbright) X(lamp_own_model) X(native_sky) X(cloud_cover_weather) X(cloud_cover) \
  X(cloud_shadows) X(cloud_shadow_darkness) X(cloud_shadow_sharpness) X(native_water) \
  X(forest_clearance) X(forest_clearance_distance) X(signal_lights_real_size) \
  X(screen_supersampling) X(reshade_depth)
// clang-format on

GraphicsSettings graphics_settings_of(const FrameSettings& settings) {
  // Starting from the stored record keeps its unlisted fields; the listed ones are then
  // overwritten with live values.
  GraphicsSettings g = settings.graphics;
#define TARVELO_TO_RECORD(field) g.field = static_cast<decltype(g.field)>(settings.field);
  TARVELO_SHARED_GRAPHICS_FIELDS(TARVELO_TO_RECORD)
#undef TARVELO_TO_RECORD
  return g;
}

// The record inside settings is not updated here, so unlisted fields of g are dropped.
void apply_graphics_settings(FrameSettings& settings, const GraphicsSettings& g) {
// The cast goes to the destination's type, which lets the two structs declare a field with
// different types.
#define TARVELO_TO_LIVE(field) settings.field = static_cast<decltype(settings.field)>(g.field);
  TARVELO_SHARED_GRAPHICS_FIELDS(TARVELO_TO_LIVE)
#undef TARVELO_TO_LIVE
}

#undef TARVELO_SHARED_GRAPHICS_FIELDS

}  // namespace tarvelo::viewer
