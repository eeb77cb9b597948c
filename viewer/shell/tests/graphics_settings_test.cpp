// The graphics settings as the file gives them, their 39 keys, the presets and the saving of only
// the keys that changed.

#include <gtest/gtest.h>

#include <string>

#include "isolated_settings.h"
#include "tarvelo/viewer/shell/panels/graphics_sliders.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>

namespace {

using namespace tarvelo::viewer;
using namespace tarvelo::viewer::testing;

// Builds the settings straight from a map, so these cases neither read nor change the settings
// file.
GraphicsSettings from(const SettingsMap& keys) { return graphics_settings_from(keys); }

TEST(GraphicsSettings, KeysReadWithTheirRoundingsClampsAndFallbacks) {
  struct Case {
    SettingsMap keys;
    int msaa;
  };
  // Sample counts go down to the next power of two and stay within 1 to 8: 3 gives 2, 5 gives 4,
  // 16 gives 8. Text that is no number gives 1, not the default 4. The older-style launcher_msaa
  // switch counts only when msaa_samples is absent, with 0 meaning 1 sample and 1 meaning 4.
  for (const Case& c :
       {Case{{{"msaa_samples", "3"}}, 2}, Case{{{"msaa_samples", "16"}}, 8}, Case{{{"msaa_samples", "0"}}, 1},
        Case{{{"msaa_samples", "abc"}}, 1}, Case{{{"msaa_samples", "5"}}, 4},
        Case{{{"launcher_msaa", "0"}}, 1}, Case{{{"launcher_msaa", "1"}}, 4},
        Case{{{"launcher_msaa", "0"}, {"msaa_samples", "8"}}, 8}, Case{{}, 4}})
    EXPECT_EQ(from(c.keys).msaa_samples, c.msaa);
  // Values between the outer steps become 2048, and those outside stop at 1024 or 4096.
  EXPECT_EQ(from({{"shadow_quality", "1500"}}).shadow_quality, 2048);
  EXPECT_EQ(from({{"shadow_quality", "100"}}).shadow_quality, 1024);
  EXPECT_EQ(from({{"shadow_quality", "9000"}}).shadow_quality, 4096);
  EXPECT_EQ(from({{"shadow_cascades", "7"}}).shadow_cascades, 4);
  EXPECT_EQ(from({{"shadow_cascades", "1"}}).shadow_cascades, 2);
  // Words are not understood as switches, and the outcome depends on the key: "true" leaves
  // effect_ao off, while "false" leaves native_sky on, which only goes off with "0".
  EXPECT_FALSE(from({{"effect_ao", "true"}}).effect_ao);
  EXPECT_TRUE(from({{"native_sky", "false"}}).native_sky);
  EXPECT_FALSE(from({{"native_sky", "0"}}).native_sky);
  EXPECT_FLOAT_EQ(from({{"exposure", "10"}}).exposure, 4.0f);
  EXPECT_FLOAT_EQ(from({{"exposure", "abc"}}).exposure, 1.0f);
  // An unreadable integer gives 0 here, whereas the unreadable exposure above returns to its
  // default of 1.
  EXPECT_EQ(from({{"lamp_shadows", "abc"}}).lamp_shadows, 0);
  EXPECT_TRUE(from({{"effect_ao_quality", "low"}}).ao_low);
  EXPECT_TRUE(from({{"light_falloff", "physical"}}).physical_falloff);
  // The comparison is case-sensitive, so a capital letter leaves the other falloff in place.
  EXPECT_FALSE(from({{"light_falloff", "Physical"}}).physical_falloff);
  EXPECT_TRUE(from({{"launcher_hdr", "5"}}).hdr);
  EXPECT_EQ(from({{"tone_mode", "-3"}}).tone_mode, 0);
  // A setting read as NaN or infinity keeps its default rather than poisoning comparisons.
  EXPECT_FLOAT_EQ(from({{"shadow_distance", "nan"}}).shadow_distance, 250.0f);
  EXPECT_FLOAT_EQ(from({{"cloud_cover", "inf"}}).cloud_cover, 42.0f);
  // NaN equals nothing, itself included, so if it got through, no preset could match; with the
  // default kept, the record is still High.
  EXPECT_EQ(matching_quality_preset(from({{"shadow_distance", "nan"}})), 2);
}

TEST(GraphicsSettings, AnEmptyFileGivesTheDefaultsWhichAreHigh) {
  // The next call reads the settings file, so it must be emptied first or saved keys would show up
  // in the result.
  empty_settings();
  const GraphicsSettings g = read_graphics_settings();
  EXPECT_EQ(g, GraphicsSettings{});
  EXPECT_EQ(matching_quality_preset(g), 2);
  EXPECT_STREQ(quality_preset_name(2), "High");
  // Valid presets are 0 to 3; an index just outside, 4 or -1, gives an empty text rather than a
  // null pointer.
  EXPECT_STREQ(quality_preset_name(4), "");
  EXPECT_STREQ(quality_preset_description(-1), "");
}

TEST(GraphicsSettings, PresetsSetTheirFieldsAndMatchOnThemAlone) {
  for (int preset = 0; preset < 4; ++preset) {
    GraphicsSettings g;
    // Two fields are moved away from their defaults: the preset has to switch effect_shadows back
    // on, while a cloud cover of 10 must not keep the preset from being recognised.
    g.effect_shadows = false;
    g.cloud_cover = 10.0f;
    apply_quality_preset(g, preset);
    EXPECT_TRUE(g.effect_shadows);
    EXPECT_EQ(matching_quality_preset(g), preset);
  }
  GraphicsSettings low;
  low.ao_low = true;
  apply_quality_preset(low, 0);
  EXPECT_TRUE(low.ao_low);  // Low keeps the occlusion quality
  EXPECT_EQ(matching_quality_preset(low), 0);
  EXPECT_EQ(low.shadow_distance, 150.0f);
  EXPECT_EQ(low.shadow_quality, 1024);
  EXPECT_EQ(low.shadow_cascades, 2);
  EXPECT_FALSE(low.shadow_cab || low.effect_ao || low.cloud_shadows);
  GraphicsSettings ultra;
  apply_quality_preset(ultra, 3);
  EXPECT_EQ(ultra.shadow_distance, 500.0f);
  EXPECT_EQ(ultra.lamp_shadows, 8);
  GraphicsSettings two;
  two.lamp_shadows = 2;
  // The record is High except for 2 lamp shadows, and one differing preset field is enough for no
  // preset to match.
  EXPECT_EQ(matching_quality_preset(two), std::nullopt);
  GraphicsSettings other = two;
  // An unknown preset number leaves the record untouched.
  apply_quality_preset(other, 9);
  EXPECT_EQ(other, two);
}

TEST(GraphicsSettings, WritesThe39KeysInTheirOrder) {
  const auto pairs = write_graphics_settings(GraphicsSettings{});
  const std::vector<std::string> keys = {"msaa_samples",
                                         "launcher_experimental",
                                         "launcher_hdr",
                                         "tone_mode",
                                         "exposure",
                                         "night_exposure",
                                         "saturation",
                                         "effect_shadows",
                                         "effect_clusters",
                                         "effect_ao",
                                         "effect_ao_quality",
                                         "effect_aerial",
                                         "shadow_distance",
                                         "shadow_quality",
                                         "shadow_cascades",
                                         "shadow_softness",
                                         "shadow_cache",
                                         "shadow_cab",
                                         "lamp_shadows",
                                         "lamps_daylight",
                                         "ground_bounce",
                                         "light_falloff",
                                         "light_range",
                                         "headlight_reach",
                                         "night_ambient",
                                         "light_fullbright",
                                         "lamp_own_model",
                                         "native_sky",
                                         "cloud_cover_weather",
                                         "cloud_cover",
                                         "cloud_shadows",
                                         "cloud_shadow_darkness",
                                         "cloud_shadow_sharpness",
                                         "native_water",
                                         "forest_clearance",
                                         "forest_clearance_distance",
                                         "signal_lights_real_size",
                                         "screen_supersampling",
                                         "reshade_depth"};
  // This has to stop the test on a mismatch, because the loop and the fixed positions below index
  // into pairs.
  ASSERT_EQ(pairs.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(pairs[i].first, keys[i]);
  // Positions count from 0 in the list above: 12 is shadow_distance, 10 is effect_ao_quality and
  // 21 is light_falloff. Floats are written with six decimals.
  EXPECT_EQ(pairs[12].second, "250.000000");
  EXPECT_EQ(pairs[10].second, "high");
  EXPECT_EQ(pairs[21].second, "rts");
  // Written and read back, every field survives.
  GraphicsSettings changed;
  apply_quality_preset(changed, 1);
  changed.msaa_samples = 8;
  changed.physical_falloff = true;
  changed.native_water = false;
  SettingsMap map;
  // The map forgets the writing order, which does not matter because reading goes by key.
  for (const auto& [key, text] : write_graphics_settings(changed)) map[key] = text;
  EXPECT_EQ(from(map), changed);
}

TEST(GraphicsSettings, SavingWritesOnlyTheKeysWhoseTextChanged) {
  empty_settings();
  GraphicsSettings before;
  // Equal records write nothing, not even the defaults, so the file stays empty.
  save_changed_graphics_settings(before, before);
  EXPECT_EQ(settings_text_now(), "");
  GraphicsSettings after = before;
  after.shadow_distance = 300.0f;
  save_changed_graphics_settings(after, before);
  EXPECT_EQ(settings_text_now(), "shadow_distance=300.000000\n");
  GraphicsSettings high = after;
  apply_quality_preset(high, 2);
  save_changed_graphics_settings(high, after);
  // The key returns to its default but is rewritten, not removed. It is the only one changed,
  // because the record was otherwise already equal to High.
  EXPECT_EQ(settings_text_now(), "shadow_distance=250.000000\n");
  // The fallback of 1 differs from the stored value, so getting 250 shows that the file was read;
  // the missing key below shows the fallback itself.
  EXPECT_FLOAT_EQ(read_float_setting("shadow_distance", 1.0f, 100.0f, 1000.0f), 250.0f);
  EXPECT_EQ(read_int_setting("missing", 7, 0, 8), 7);
}

// The sliders both screens draw: saved under keys the settings file holds (the field of view has a
// key of its own), their words keys of the text table.
TEST(GraphicsSliders, SaveUnderTheFilesKeysAndSayTheirWordsThroughTheTextTable) {
  std::set<std::string> file_keys{"fov"};
  for (const auto& [key, value] : write_graphics_settings(GraphicsSettings{})) file_keys.insert(key);
  std::set<std::string_view> texts;
  for (const TextPairView& pair : text_table_pairs()) texts.insert(pair.english);
  // Decides whether a text needs an entry in the text table. The printf conversions are removed
  // and more than one letter must remain: "%.0f m" leaves only the unit letter and does not count.
  // A null text has no words, so callers may pass optional texts unchecked.
  const auto worded = [](const char* text) {
    if (!text) return false;
    const std::string words = std::regex_replace(std::string(text), std::regex("%[-+ #0-9.]*[a-z%]"), "");
    // Taking unsigned char matters: isalpha is undefined for the negative values that bytes of
    // non-ASCII text can have as plain char.
    return std::count_if(words.begin(), words.end(), [](unsigned char c) { return std::isalpha(c); }) > 1;
  };
  const auto expect_key = [&](const char* text, const char* key) {
    if (worded(text)) {
      EXPECT_TRUE(texts.count(text)) << key << ": " << text;
    }
  };
  for (const GraphicsSlider* s : graphics_sliders::all) {
    EXPECT_TRUE(file_keys.count(s->key)) << s->key;
    // A slider needs a real span; equal or swapped ends would leave nothing to drag.
    EXPECT_LT(s->min, s->max) << s->key;
    for (const char* text : {s->label, s->display, s->help, s->below_one}) expect_key(text, s->key);
  }
  for (const GraphicsIntSlider* s : graphics_sliders::all_int) {
    EXPECT_TRUE(file_keys.count(s->key)) << s->key;
    for (const char* text : {s->label, s->help}) expect_key(text, s->key);
  }
}

}  // namespace
