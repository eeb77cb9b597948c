#pragma once
// The graphics settings record, read from the settings file, written key by key, and the four
// quality presets.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::viewer {

// The settings that the graphics record and the live settings of a run share, under the same names.
struct GraphicsChoices {
  std::int32_t tone_mode = 4;
  float exposure = 1.0f;
  float night_exposure = 2.0f;
  float saturation = 1.0f;
  // From effect_shadows to lamp_shadows one block, copied whole into the live effect settings.
  bool effect_shadows = true;
  bool effect_clusters = true;
  bool effect_ao = true;
  bool ao_low = false;
  bool effect_aerial = true;
  float shadow_distance = 250.0f;
  std::int32_t shadow_quality = 2048;
  std::int32_t shadow_cascades = 3;
  float shadow_softness = 1.0f;
  bool shadow_cache = true;
  bool shadow_cab = true;
  float lamps_daylight = 0.25f;
  float ground_bounce = 0.2f;
  std::int32_t lamp_shadows = 3;
  bool physical_falloff = false;
  float light_range = 0.0f;
  float headlight_reach = 1.0f;
  float night_ambient = 1.0f;
  bool light_fullbright = false;
  bool lamp_own_model = true;
  bool native_sky = true;
  bool cloud_cover_weather = true;
  float cloud_cover = 42.0f;
  bool cloud_shadows = true;
  float cloud_shadow_darkness = 85.0f;
  float cloud_shadow_sharpness = 3.0f;
  bool native_water = true;
  bool forest_clearance = true;
  float forest_clearance_distance = 3.0f;
  bool signal_lights_real_size = true;
  bool screen_supersampling = true;
  bool reshade_depth = false;

  // Field by field; floats by value, so a NaN never equals.
  bool operator==(const GraphicsChoices&) const = default;
};

struct GraphicsSettings : GraphicsChoices {
  std::int32_t msaa_samples = 4;
  bool experimental = false;
  bool hdr = false;

  bool operator==(const GraphicsSettings&) const = default;
};

// 0 Low, 1 Medium, 2 High, 3 Ultra.
using QualityPreset = int;

GraphicsSettings read_graphics_settings();
// The same from settings already read.
GraphicsSettings graphics_settings_from(const SettingsMap& settings);

// The 39 setting keys and their texts, in a fixed order.
std::vector<std::pair<std::string, std::string>> write_graphics_settings(const GraphicsSettings& settings);
// Saves each key whose text differs between the two records.
void save_changed_graphics_settings(const GraphicsSettings& now, const GraphicsSettings& before);

void apply_quality_preset(GraphicsSettings& settings, QualityPreset preset);
std::optional<QualityPreset> matching_quality_preset(const GraphicsSettings& settings);
// English keys of the text table; the empty text for other numbers.
const char* quality_preset_name(QualityPreset preset);
const char* quality_preset_description(QualityPreset preset);

// A float setting clamped to the bounds, else `current` when absent, no number or not finite.
float read_float_setting(std::string_view key, float current, float low, float high);
// The leading integer (0 when none) clamped to the bounds, else `current` when absent.
std::int32_t read_int_setting(std::string_view key, std::int32_t current, std::int32_t low,
                              std::int32_t high);

// "%f" of the value: 250 is "250.000000".
std::string float_to_text(float value);

}  // namespace tarvelo::viewer
