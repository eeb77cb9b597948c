/*
 * Builds the FrameSettings a window starts with and hands the live settings on to the renderer and
 * the scene. start_frame_settings layers its sources: facts about the device, then saved settings,
 * then the given options, which override the saved values. While running, effect_settings_of
 * translates the settings for the effects, and publish_frame_switches pushes the rest into the
 * renderer's setters and into a copy guarded by a mutex, which scene_switches reads.
 */
#include "tarvelo/viewer/shell/frame/frame_settings_start.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "tarvelo/formats/text/text_numbers.h"
#include "tarvelo/renderer/device/gpu_device.h"
#include "tarvelo/renderer/device/render_switches.h"
#include "tarvelo/renderer/overlays/cab_screens.h"
#include "tarvelo/renderer/terrain/forest_clearance.h"
#include "tarvelo/viewer/shell/frame/frame_settings.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"

namespace tarvelo::viewer {

namespace {

std::optional<std::string> lookup(const SettingsMap& settings, std::string_view key) {
  const auto it = settings.find(std::string(key));
  if (it == settings.end()) return std::nullopt;
  return it->second;
}

// A leading number, none when the text does not start with one (NaN and infinities included).
std::optional<double> leading_number(std::string_view text) {
  std::size_t used = 0;
  const double value = formats::c_strtod(text, &used);
  if (used == 0 || !std::isfinite(value)) return std::nullopt;
  return value;
}

float clamped(float value, float low, float high) { return std::clamp(value, low, high); }

// Guards current_switches, which publish_frame_switches writes and scene_switches copies out.
std::mutex switches_mutex;
SceneSwitches current_switches;

}  // namespace

// Takes "distance,quality,cascades,softness", for example "500,1500,3,1.5". Nothing is stored
// unless all four numbers are read, so on false the settings are unchanged. Text after a fourth
// comma is ignored.
bool apply_shadow_settings(std::string_view text, FrameSettings& settings) {
  double numbers[4] = {};
  int count = 0;
  while (count < 4) {
    const std::size_t comma = text.find(',');
    const std::optional<double> number = leading_number(text.substr(0, comma));
    if (!number) break;
    numbers[count++] = *number;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != 4) return false;
  settings.shadow_distance = float(std::clamp(numbers[0], 100.0, 1000.0));
  // Snaps to one of three sizes: up to 1024 gives 1024, anything below 4096 gives 2048, the rest
  // 4096. So 1500 becomes 2048.
  settings.shadow_quality = numbers[1] <= 1024 ? 1024 : numbers[1] < 4096 ? 2048 : 4096;
  // The fraction is cut off after clamping: 3.7 gives 3 cascades.
  settings.shadow_cascades = std::int32_t(std::clamp(numbers[2], 2.0, 4.0));
  settings.shadow_softness = float(std::clamp(numbers[3], 0.5, 4.0));
  return true;
}

// The text is the full list of effects: whichever of these names is absent is switched off. Names
// are found as substrings, so "show-ao" also contains "ao" and turns on effect_ao together with
// show_ao.
void apply_effects_option(std::string_view text, FrameSettings& settings) {
  const auto named = [&](std::string_view name) { return text.find(name) != std::string_view::npos; };
  settings.effect_shadows = named("shadows");
  settings.effect_clusters = named("clusters");
  settings.effect_ao = named("ao");
  settings.effect_aerial = named("aerial");
  settings.show_ao = named("show-ao");
}

// The saved setting wins over the config value, but one that does not start with a number falls
// through to it. Both are clamped to 15 to 100, so a setting of "120" gives 100.
float start_fov(const std::optional<std::string>& setting, std::optional<float> config_fov) {
  if (setting)
    if (const std::optional<double> value = leading_number(*setting))
      return float(std::clamp(*value, 15.0, 100.0));
  if (config_fov) return std::clamp(*config_fov, 15.0f, 100.0f);
  return 48.7f;
}

FrameSettings start_frame_settings(const WindowOptions& options, const StartFacts& facts,
                                   const SettingsMap& settings, std::optional<float> config_fov) {
  FrameSettings s;
  s.present_mode_name = "Fifo";
  s.vsync = facts.vsync;
  s.vsync_switchable = facts.vsync_switchable;
  s.fps_limit = clamp_fps_limit(options.fps_limit);
  s.gpu_timing = facts.gpu_timing;

  const bool capture = !options.capture_path.empty();
  // A capture or a menu window has a fixed mode: the window_mode option is not looked at and both
  // mode fields keep their defaults.
  s.window_mode_fixed = capture || options.menu_window;
  if (!s.window_mode_fixed) {
    s.window_mode = options.window_mode.value_or(WindowMode::windowed);
    // Remembers which full-screen mode to use; a windowed start has named none, so it gets the
    // plain one.
    s.fullscreen_mode = s.window_mode != WindowMode::windowed ? s.window_mode : WindowMode::fullscreen;
  }
  s.menu_window = options.menu_window;
  s.hdr = facts.hdr;
  s.backend_name = facts.backend_name;
  s.depth_readable = !facts.opengl;
  if (const auto backend = lookup(settings, "backend"))
    s.backend_choice = renderer::parse_backend_setting(*backend).value_or(0);
  s.msaa_asked = options.msaa;
  // An absent key compares unequal to "1", so the counter is then off.
  s.fps_counter = lookup(settings, "fps_counter") == "1";
  if (const auto near = lookup(settings, "cab_near_plane"))
    if (const std::optional<double> value = leading_number(*near))
      s.cab_near_plane = float(std::clamp(*value, 0.0, 0.3));
  // The saved graphics choices go live first, so that each option given overrides its own field.
  s.graphics = graphics_settings_from(settings);
  // Copies the choices from s.graphics into the live fields of s; run any later, it would undo the
  // options below.
  apply_graphics_settings(s, s.graphics);

  if (options.reshade_depth) s.reshade_depth = *options.reshade_depth;
  if (options.light_range) s.light_range = clamped(*options.light_range, 0.0f, 3000.0f);
  if (options.headlight_reach) s.headlight_reach = clamped(*options.headlight_reach, 1.0f, 5.0f);
  if (options.lamps_daylight) s.lamps_daylight = clamped(*options.lamps_daylight, 0.0f, 1.0f);
  if (options.ground_bounce) s.ground_bounce = clamped(*options.ground_bounce, 0.0f, 0.5f);
  if (options.lamp_shadows) s.lamp_shadows = std::clamp(*options.lamp_shadows, 0, 8);
  // A key that is absent leaves the default.
  if (const auto text = lookup(settings, "parallel_recording")) s.parallel_recording = *text == "1";
  if (options.shadow_cache) s.shadow_cache = *options.shadow_cache;
  if (options.cab_shadows) s.shadow_cab = *options.cab_shadows;
  // Comes after the saved parallel_recording key so that the option wins; multi_draw follows the
  // same order.
  if (options.parallel_recording) s.parallel_recording = *options.parallel_recording;
  if (options.paused) s.paused = true;
  if (const auto text = lookup(settings, "multi_draw")) s.multi_draw = *text == "1";
  if (options.multi_draw) s.multi_draw = *options.multi_draw;
  // The result is not needed: malformed text leaves the saved shadow choices in place.
  if (options.shadow_settings) apply_shadow_settings(*options.shadow_settings, s);
  if (options.effects) apply_effects_option(*options.effects, s);
  s.fov = start_fov(lookup(settings, "fov"), config_fov);
  return s;
}

renderer::EffectSettings effect_settings_of(const FrameSettings& s) {
  renderer::EffectSettings e;
  e.effect_shadows = s.effect_shadows;
  e.effect_clusters = s.effect_clusters;
  e.effect_ao = s.effect_ao;
  e.ao_low = s.ao_low;
  e.effect_aerial = s.effect_aerial;
  e.shadow_distance = s.shadow_distance;
  e.shadow_quality = s.shadow_quality;
  // Negative counts become 0 before the conversion, since -1 would turn into 4294967295;
  // lamp_shadows gets the same treatment.
  e.shadow_cascades = std::uint32_t(std::max(s.shadow_cascades, 0));
  e.shadow_softness = s.shadow_softness;
  e.shadow_cache = s.shadow_cache;
  e.shadow_cab = s.shadow_cab;
  e.lamps_daylight = s.lamps_daylight;
  e.ground_bounce = s.ground_bounce;
  e.lamp_shadows = std::uint32_t(std::max(s.lamp_shadows, 0));
  e.show_ao = s.show_ao;
  return e;
}

SceneSwitches scene_switches() {
  const std::lock_guard lock(switches_mutex);
  return current_switches;
}

// effects_run tells whether the effects run in this frame; without them the cloud shadows are
// switched off, whatever the setting says.
void publish_frame_switches(const FrameSettings& s, bool effects_run) {
  renderer::ShadingSwitches shading;
  shading.physical_light_falloff = s.physical_falloff;
  shading.light_fullbright = s.light_fullbright;
  shading.night_ambient = s.night_ambient;
  shading.native_water = s.native_water;
  renderer::set_shading_switches(shading);
  renderer::CloudShadowSettings clouds;
  clouds.enabled = s.cloud_shadows && effects_run;
  // The setting is a percentage and the renderer takes a fraction: 60 becomes 0.6.
  clouds.darkness = s.cloud_shadow_darkness / 100.0f;
  clouds.sharpness = s.cloud_shadow_sharpness;
  renderer::set_cloud_shadow_settings(clouds);
  renderer::set_screen_supersampling(s.screen_supersampling);
  // A distance of 0 stands for forest clearance being off.
  renderer::set_forest_clearance_distance(s.forest_clearance ? s.forest_clearance_distance : 0.0f);

  SceneSwitches scene;
  scene.native_sky = s.native_sky;
  scene.signal_lights_real_size = s.signal_lights_real_size;
  // Minus one marks cover that follows the weather; otherwise the percentage becomes a fraction,
  // 40 giving 0.4.
  scene.cloud_cover = s.cloud_cover_weather ? -1.0f : s.cloud_cover / 100.0f;
  scene.light_range = s.light_range;
  scene.headlight_reach = s.headlight_reach;
  scene.light_fullbright = s.light_fullbright;
  // The new value is built before the lock is taken, so readers wait for one assignment at most
  // and see the switches of a single publish together.
  const std::lock_guard lock(switches_mutex);
  current_switches = scene;
}

}  // namespace tarvelo::viewer
