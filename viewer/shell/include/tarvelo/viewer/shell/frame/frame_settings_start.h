#pragma once
// The live settings at the start of a run: their defaults, then the settings file's keys, then the
// command line's options; and the per-frame copy of the switches others read while drawing.

#include <optional>
#include <string>
#include <string_view>

#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/viewer/shell/frame/viewer_state.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/window/window_options.h"

namespace tarvelo::viewer {

// What the loop learnt of its device and surface before the settings are filled.
struct StartFacts {
  bool vsync = true;              // the surface presents with Fifo
  bool vsync_switchable = false;  // it offers an uncapped mode other than Fifo
  bool gpu_timing = false;
  std::string backend_name = "-";
  bool opengl = false;
  bool hdr = false;
};

// `config_fov` is the "fov" value of RTS's config.ini, when there is one.
FrameSettings start_frame_settings(const WindowOptions& options, const StartFacts& facts,
                                   const SettingsMap& settings, std::optional<float> config_fov);

// Four comma-separated numbers: distance, map size, cascades, softness; anything else changes
// nothing. True when applied.
bool apply_shadow_settings(std::string_view text, FrameSettings& settings);
// Each effect name found anywhere in the text switches it on, a missing one off.
void apply_effects_option(std::string_view text, FrameSettings& settings);
// The setting, else config.ini's value, each clamped to 15..100 degrees; else 48.7.
float start_fov(const std::optional<std::string>& setting, std::optional<float> config_fov);

// The fields from the shadows switch to the occlusion display, as the scene effects take them.
renderer::EffectSettings effect_settings_of(const FrameSettings& settings);

// Values the route scene reads while it updates and draws; set by the window loop every frame.
struct SceneSwitches {
  bool native_sky = true;
  bool signal_lights_real_size = true;
  float cloud_cover = -1.0f;  // -1 while the cover follows the weather, else 0..1
  float light_range = 0.0f;
  float headlight_reach = 1.0f;
  bool light_fullbright = false;
};
SceneSwitches scene_switches();

// The renderer's shading, cloud-shadow, cab-screen and forest-clearance switches and the scenes'.
// Only the effects' lighting reads the sky's cloud shadow map: where effects do not run the cloud
// shadows are switched off, so that the sky does not draw a map nothing shows.
void publish_frame_switches(const FrameSettings& settings, bool effects_run = true);

}  // namespace tarvelo::viewer
