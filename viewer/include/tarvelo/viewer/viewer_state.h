/*
 * Holds plain data without methods: ViewerState puts the statistics and FrameSettings side by
 * side, so one object carries what the loop and the panel share. Each setting has a default, which
 * makes a new record complete before anything is filled in. Nothing here checks ranges or locks,
 * so both are up to the code that writes the fields.
 */
#pragma once
// The window loop's record for the main panel: the frame statistics, then the live settings of the
// run that the loop fills at start, applies every frame and the panel edits.

#include <cstdint>
#include <string>

#include "tarvelo/viewer/frame_stats.h"
#include "tarvelo/viewer/settings_store.h"

namespace tarvelo::audio {
// The name alone is enough for the pointer below; code that calls the engine must include its full
// header.
class AudioEngine;
}  // namespace tarvelo::audio

namespace tarvelo::viewer {

struct FrameSettings {
  // Only the pointer is kept, so the text must outlive the record, as a string literal does.
  // backend_name, in contrast, owns its text.
  const char* present_mode_name = "Fifo";
  bool vsync = true;
  bool vsync_switchable = false;
  std::int32_t fps_limit = 0;
  bool gpu_timing = false;
  // Null until the engine is set, so test it before use. The record does not delete it, and copies
  // of the record share the same engine.
  audio::AudioEngine* audio = nullptr;
  bool save_view_requested = false;
  std::string view_save_message;
  bool paused = false;
  std::uint8_t tab = 0;
  bool fps_counter = false;
  double esc_hint_until = -1.0;
  WindowMode window_mode = WindowMode::windowed;
  WindowMode fullscreen_mode = WindowMode::fullscreen;
  bool window_mode_fixed = false;
  bool menu_window = false;
  bool hdr = false;
  std::string backend_name = "-";
  bool reshade_depth = false;
  bool depth_readable = false;
  std::int32_t backend_choice = 0;
  std::int32_t tone_mode = 4;
  float exposure = 1.0f;
  float night_exposure = 2.0f;
  float night_factor = 0.0f;
  float saturation = 1.0f;
  bool physical_falloff = false;
  float night_ambient = 1.0f;
  float light_range = 0.0f;
  float headlight_reach = 1.0f;
  bool light_fullbright = false;
  bool lamp_own_model = true;
  double fade_start = -1.0;
  bool forest_clearance = true;
  float forest_clearance_distance = 3.0f;
  bool native_water = true;
  bool native_sky = true;
  bool signal_lights_real_size = true;
  bool screen_supersampling = true;
  float cab_near_plane = 0.0f;
  bool cloud_cover_weather = true;
  float cloud_cover = 42.0f;
  bool cloud_shadows = true;
  float cloud_shadow_darkness = 85.0f;
  float cloud_shadow_sharpness = 3.0f;
  float fov = 48.7f;
  // The scene effects' settings, handed to them as one record.
  bool effect_shadows = true;
  bool effect_clusters = true;
  bool effect_ao = true;
  bool ao_low = false;
  bool effect_aerial = true;
  float shadow_distance = 250.0f;
  std::uint32_t shadow_quality = 2048;
  std::int32_t shadow_cascades = 3;
  float shadow_softness = 1.0f;
  bool shadow_cache = true;
  bool shadow_cab = true;
  float lamps_daylight = 0.25f;
  float ground_bounce = 0.2f;
  std::int32_t lamp_shadows = 3;
  bool show_ao = false;
  bool parallel_recording = true;
  bool multi_draw = true;
  std::uint32_t msaa_asked = 4;
};

struct ViewerState {
  FrameStats stats;
  FrameSettings settings;
};

}  // namespace tarvelo::viewer
