#pragma once
// The window loop's record for the main panel: the frame statistics, then the live settings of the
// run that the loop fills at start, applies every frame and the panel edits.

#include <cstdint>
#include <string>

#include "tarvelo/viewer/shell/frame/frame_stats.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"

namespace tarvelo::audio {
class AudioEngine;
}  // namespace tarvelo::audio

namespace tarvelo::viewer {

// The graphics choices shared with the settings record, then the run's own.
struct FrameSettings : GraphicsChoices {
  const char* present_mode_name = "Fifo";
  bool vsync = true;
  bool vsync_switchable = false;
  std::int32_t fps_limit = 0;
  bool gpu_timing = false;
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
  bool depth_readable = false;
  std::int32_t backend_choice = 0;
  float night_factor = 0.0f;
  double fade_start = -1.0;
  float cab_near_plane = 0.0f;
  float fov = 48.7f;
  bool show_ao = false;
  bool parallel_recording = true;
  bool multi_draw = true;
  // The graphics settings as last chosen through the preset and anti-aliasing choices.
  GraphicsSettings graphics;
  std::uint32_t msaa_asked = 4;
  std::uint32_t msaa_used = 4;  // the count the device draws with
};

struct ViewerState {
  FrameStats stats;
  FrameSettings settings;
};

}  // namespace tarvelo::viewer
