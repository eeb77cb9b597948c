/*
 * Turns the stored settings map into a GraphicsSettings and back into pairs of key and text, and
 * lays four quality presets over the same struct. Reading starts from the struct's defaults, which
 * absent keys mostly leave in place, and forces numbers into their ranges. Saving compares the
 * written texts of two states and stores just those that differ, so the reader and the writer must
 * agree on keys and words. A preset is recognised by applying it to a copy and checking that
 * nothing changed.
 */
#include "tarvelo/viewer/shell/settings/graphics_settings.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

#include "tarvelo/core/decimal.h"
#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::viewer {

namespace {

// The pointer leads into the caller's map and is valid while that entry stays there unchanged.
// Null means the key is absent, which callers treat differently from a present but empty text.
const std::string* find(const SettingsMap& settings, std::string_view key) {
  const auto it = settings.find(std::string(key));
  return it == settings.end() ? nullptr : &it->second;
}

// The leading integer, saturated at the 32-bit bounds; 0 when there is none.
std::int32_t leading_int(const std::string& text) {
  // When the parser yields nothing, the steps below tell a number out of range from no number at
  // all. A digit after blanks and one sign means out of range: "99999999999" gives the upper
  // bound, "-99999999999" the lower, and "abc" gives 0.
  if (const auto value = core::parse_leading_int32(text)) return *value;
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // The sign has to be noted before the next step moves past it, since it decides which bound is
  // returned.
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  if (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])))
    return negative ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int32_t>::max();
  return 0;
}

// Reads the number at the start of the text, so "1.5x" counts as 1.5, and then clamps it: "9" with
// the limits 0.25 and 4 gives 4. An absent or unreadable text returns current as it is, without
// clamping.
float float_in(const SettingsMap& settings, std::string_view key, float current, float low, float high) {
  const std::string* text = find(settings, key);
  if (!text) return current;
  std::size_t used = 0;
  const double value = formats::c_strtod(*text, &used);
  // NaN or infinity would poison every later comparison: such a text keeps the default.
  if (used == 0 || !std::isfinite(value)) return current;
  return std::clamp(static_cast<float>(value), low, high);
}

// Differs from float_in on unreadable text: leading_int makes it 0, which is then clamped, so
// "abc" with the limits 2 and 4 gives 2 and not current. Only an absent key keeps current.
std::int32_t int_in(const SettingsMap& settings, std::string_view key, std::int32_t current, std::int32_t low,
                    std::int32_t high) {
  const std::string* text = find(settings, key);
  return text ? std::clamp(leading_int(*text), low, high) : current;
}

// Flags on only for "1" (absent keeps the default).
void flag_one(const SettingsMap& settings, std::string_view key, bool& flag) {
  if (const std::string* text = find(settings, key)) flag = *text == "1";
}

// Flags off only for "0".
void flag_not_zero(const SettingsMap& settings, std::string_view key, bool& flag) {
  if (const std::string* text = find(settings, key)) flag = *text != "0";
}

std::string flag_text(bool on) { return on ? "1" : "0"; }

}  // namespace

// Writes six decimals, so 0.25 becomes "0.250000" and two values that differ only further down
// give the same text. The buffer holds even the largest float, which needs 39 digits before the
// point.
std::string float_to_text(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
  return buffer;
}

// Puts the one stored text into a map of its own, so that a single key goes through the same
// parsing, clamping and fallback as a full read. With nothing stored the map stays empty and
// current comes back.
float read_float_setting(std::string_view key, float current, float low, float high) {
  SettingsMap one;
  if (const auto text = read_setting(key)) one.emplace(std::string(key), *text);
  return float_in(one, key, current, low, high);
}

std::int32_t read_int_setting(std::string_view key, std::int32_t current, std::int32_t low,
                              std::int32_t high) {
  SettingsMap one;
  if (const auto text = read_setting(key)) one.emplace(std::string(key), *text);
  return int_in(one, key, current, low, high);
}

GraphicsSettings read_graphics_settings() { return graphics_settings_from(load_settings()); }

// Works on the map alone and does not touch the store. Each key read here has to be spelled as in
// write_graphics_settings, or a saved value is not found again.
GraphicsSettings graphics_settings_from(const SettingsMap& s) {
  GraphicsSettings g;
  if (const std::string* text = find(s, "msaa_samples")) {
    const std::int32_t n = leading_int(*text);
    // Rounds down to 1, 2, 4 or 8 samples: "6" gives 4, while "0", a negative number or unreadable
    // text gives 1.
    g.msaa_samples = n >= 8 ? 8 : n >= 4 ? 4 : n >= 2 ? 2 : 1;
  } else if (const std::string* old = find(s, "launcher_msaa")) {
    // launcher_msaa counts only while msaa_samples is absent; anything but "0" means 4 samples.
    // The writer stores msaa_samples alone, which from then on takes precedence.
    g.msaa_samples = *old == "0" ? 1 : 4;
  }
  // Clamping to 0 and 1 before the comparison makes any positive number mean on, so "5" switches
  // the option on. An absent key means off here, whatever default the struct holds.
  g.experimental = int_in(s, "launcher_experimental", 0, 0, 1) == 1;
  g.hdr = int_in(s, "launcher_hdr", 0, 0, 1) == 1;
  g.tone_mode = int_in(s, "tone_mode", g.tone_mode, 0, 4);
  g.exposure = float_in(s, "exposure", g.exposure, 0.25f, 4.0f);
  g.night_exposure = float_in(s, "night_exposure", g.night_exposure, 0.5f, 6.0f);
  g.saturation = float_in(s, "saturation", g.saturation, 0.5f, 1.8f);
  // For the flag_one keys an unknown word such as "yes" switches the option off; for the
  // flag_not_zero keys further down the same word switches it on.
  flag_one(s, "effect_shadows", g.effect_shadows);
  flag_one(s, "effect_clusters", g.effect_clusters);
  flag_one(s, "effect_ao", g.effect_ao);
  // Any present text other than "low" clears the flag, so the writer's "high" needs no test of its
  // own.
  if (const std::string* text = find(s, "effect_ao_quality")) g.ao_low = *text == "low";
  flag_one(s, "effect_aerial", g.effect_aerial);
  g.shadow_distance = float_in(s, "shadow_distance", g.shadow_distance, 100.0f, 1000.0f);
  if (const std::string* text = find(s, "shadow_quality")) {
    const std::int32_t n = leading_int(*text);
    // Snaps to one of three sizes: everything strictly between the ends becomes 2048, so "3000"
    // gives 2048. Unreadable text was read as 0 and gives 1024.
    g.shadow_quality = n <= 1024 ? 1024 : n >= 4096 ? 4096 : 2048;
  }
  g.shadow_cascades = int_in(s, "shadow_cascades", g.shadow_cascades, 2, 4);
  g.shadow_softness = float_in(s, "shadow_softness", g.shadow_softness, 0.5f, 4.0f);
  flag_one(s, "shadow_cache", g.shadow_cache);
  flag_one(s, "shadow_cab", g.shadow_cab);
  g.lamp_shadows = int_in(s, "lamp_shadows", g.lamp_shadows, 0, 8);
  g.lamps_daylight = float_in(s, "lamps_daylight", g.lamps_daylight, 0.0f, 1.0f);
  g.ground_bounce = float_in(s, "ground_bounce", g.ground_bounce, 0.0f, 0.5f);
  if (const std::string* text = find(s, "light_falloff")) g.physical_falloff = *text == "physical";
  g.light_range = float_in(s, "light_range", g.light_range, 0.0f, 3000.0f);
  g.headlight_reach = float_in(s, "headlight_reach", g.headlight_reach, 1.0f, 5.0f);
  g.night_ambient = float_in(s, "night_ambient", g.night_ambient, 0.5f, 8.0f);
  flag_one(s, "light_fullbright", g.light_fullbright);
  flag_not_zero(s, "lamp_own_model", g.lamp_own_model);
  flag_not_zero(s, "native_sky", g.native_sky);
  flag_not_zero(s, "cloud_cover_weather", g.cloud_cover_weather);
  g.cloud_cover = float_in(s, "cloud_cover", g.cloud_cover, 0.0f, 100.0f);
  flag_not_zero(s, "cloud_shadows", g.cloud_shadows);
  g.cloud_shadow_darkness = float_in(s, "cloud_shadow_darkness", g.cloud_shadow_darkness, 0.0f, 100.0f);
  g.cloud_shadow_sharpness = float_in(s, "cloud_shadow_sharpness", g.cloud_shadow_sharpness, 1.0f, 10.0f);
  flag_not_zero(s, "native_water", g.native_water);
  flag_not_zero(s, "forest_clearance", g.forest_clearance);
  g.forest_clearance_distance =
      float_in(s, "forest_clearance_distance", g.forest_clearance_distance, 0.5f, 20.0f);
  flag_not_zero(s, "signal_lights_real_size", g.signal_lights_real_size);
  flag_not_zero(s, "screen_supersampling", g.screen_supersampling);
  flag_one(s, "reshade_depth", g.reshade_depth);
  return g;
}

// The list has the same keys in the same order whatever the values are.
// save_changed_graphics_settings depends on that, so an entry must not be left out under some
// condition.
std::vector<std::pair<std::string, std::string>> write_graphics_settings(const GraphicsSettings& g) {
  const auto i = [](std::int32_t v) { return std::to_string(v); };
  return {{"msaa_samples", i(g.msaa_samples)},
          {"launcher_experimental", flag_text(g.experimental)},
          {"launcher_hdr", flag_text(g.hdr)},
          {"tone_mode", i(g.tone_mode)},
          {"exposure", float_to_text(g.exposure)},
          {"night_exposure", float_to_text(g.night_exposure)},
          {"saturation", float_to_text(g.saturation)},
          {"effect_shadows", flag_text(g.effect_shadows)},
          {"effect_clusters", flag_text(g.effect_clusters)},
          {"effect_ao", flag_text(g.effect_ao)},
          {"effect_ao_quality", g.ao_low ? "low" : "high"},
          {"effect_aerial", flag_text(g.effect_aerial)},
          {"shadow_distance", float_to_text(g.shadow_distance)},
          {"shadow_quality", i(g.shadow_quality)},
          {"shadow_cascades", i(g.shadow_cascades)},
          {"shadow_softness", float_to_text(g.shadow_softness)},
          {"shadow_cache", flag_text(g.shadow_cache)},
          {"shadow_cab", flag_text(g.shadow_cab)},
          {"lamp_shadows", i(g.lamp_shadows)},
          {"lamps_daylight", float_to_text(g.lamps_daylight)},
          {"ground_bounce", float_to_text(g.ground_bounce)},
          {"light_falloff", g.physical_falloff ? "physical" : "rts"},
          {"light_range", float_to_text(g.light_range)},
          {"headlight_reach", float_to_text(g.headlight_reach)},
          {"night_ambient", float_to_text(g.night_ambient)},
          {"light_fullbright", flag_text(g.light_fullbright)},
          {"lamp_own_model", flag_text(g.lamp_own_model)},
          {"native_sky", flag_text(g.native_sky)},
          {"cloud_cover_weather", flag_text(g.cloud_cover_weather)},
          {"cloud_cover", float_to_text(g.cloud_cover)},
          {"cloud_shadows", flag_text(g.cloud_shadows)},
          {"cloud_shadow_darkness", float_to_text(g.cloud_shadow_darkness)},
          {"cloud_shadow_sharpness", float_to_text(g.cloud_shadow_sharpness)},
          {"native_water", flag_text(g.native_water)},
          {"forest_clearance", flag_text(g.forest_clearance)},
          {"forest_clearance_distance", float_to_text(g.forest_clearance_distance)},
          {"signal_lights_real_size", flag_text(g.signal_lights_real_size)},
          {"screen_supersampling", flag_text(g.screen_supersampling)},
          {"reshade_depth", flag_text(g.reshade_depth)}};
}

// Compares entry by entry, since position k names the same key in both lists. Keys whose text did
// not change are not written, so one that is absent from the store stays absent. A float change
// too small for six decimals is not saved either.
void save_changed_graphics_settings(const GraphicsSettings& now, const GraphicsSettings& before) {
  const auto next = write_graphics_settings(now);
  const auto last = write_graphics_settings(before);
  for (std::size_t k = 0; k < next.size(); ++k)
    if (next[k].second != last[k].second) save_setting(next[k].first, next[k].second);
}

// Overwrites just the shadow, ambient occlusion, lamp and cloud shadow fields; others, such as
// exposure or cloud_cover, keep their values. matching_quality_preset relies on this to ignore
// settings that no preset covers.
void apply_quality_preset(GraphicsSettings& g, QualityPreset preset) {
  g.effect_shadows = true;
  struct Values {
    float distance;
    std::int32_t quality, cascades;
    bool cab, ao;
    int ao_low;  // -1 keeps the quality
    std::int32_t lamps;
    bool clouds;
  };
  // Indexed by preset, in the order used by quality_preset_name and quality_preset_description. A
  // further row also needs new entries there and wider bounds in all four functions.
  static constexpr Values presets[] = {{150.0f, 1024, 2, false, false, -1, 0, false},
                                       {250.0f, 2048, 3, true, true, 1, 1, true},
                                       {250.0f, 2048, 3, true, true, 0, 3, true},
                                       {500.0f, 4096, 4, true, true, 0, 8, true}};
  if (preset < 0 || preset > 3) return;
  const Values& v = presets[preset];
  g.shadow_distance = v.distance;
  g.shadow_quality = v.quality;
  g.shadow_cascades = v.cascades;
  g.shadow_cab = v.cab;
  g.effect_ao = v.ao;
  // The first preset turns ambient occlusion off but leaves its quality as it was, so switching
  // the effect on again brings back the earlier choice. In the other rows 1 means low and 0 means
  // full.
  if (v.ao_low >= 0) g.ao_low = v.ao_low == 1;
  g.lamp_shadows = v.lamps;
  g.cloud_shadows = v.clouds;
}

// A preset matches when applying it changes nothing. With the values of "High" but a shadow
// distance of 300, every preset alters the copy, and the result is empty.
std::optional<QualityPreset> matching_quality_preset(const GraphicsSettings& settings) {
  for (QualityPreset preset = 0; preset < 4; ++preset) {
    GraphicsSettings copy = settings;
    apply_quality_preset(copy, preset);
    if (copy == settings) return preset;
  }
  return std::nullopt;
}

// An index outside 0 to 3 gives an empty text and never null.
const char* quality_preset_name(QualityPreset preset) {
  static constexpr const char* names[] = {"Low", "Medium", "High", "Ultra"};
  return preset >= 0 && preset < 4 ? names[preset] : "";
}

// The texts repeat numbers from the table in apply_quality_preset, such as 250 m or three lamp
// shadows, so a change there has to be carried over by hand.
const char* quality_preset_description(QualityPreset preset) {
  static constexpr const char* texts[] = {
      "For weak video cards (GTX 1050 / 1650 class): near shadows only, no ambient occlusion, no lamp or "
      "cloud "
      "shadows.",
      "Shadows to 250 m, ambient occlusion at half resolution, one lamp shadow, cloud shadows.",
      "As Tarvelo starts: full ambient occlusion, three lamp shadows.",
      "For strong video cards: shadows to 500 m in 4096 maps, four cascades, eight lamp shadows."};
  return preset >= 0 && preset < 4 ? texts[preset] : "";
}

}  // namespace tarvelo::viewer
