#pragma once
// What the command line decided for the window loop: renderer switches, sound, the clock and
// weather of the start, the window, an initial view and a scripted capture run. A plain value.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/views/debug_view.h"

namespace tarvelo::viewer {

struct CaptureSwitch {
  std::int32_t control = 0;
  std::int32_t value = 0;
  bool operator==(const CaptureSwitch&) const = default;
};

struct WindowOptions {
  std::uint32_t experimental = 0;
  std::optional<std::string> effects;
  std::optional<float> light_range;
  std::optional<float> headlight_reach;
  std::optional<float> lamps_daylight;
  std::optional<float> ground_bounce;
  std::optional<std::int32_t> lamp_shadows;
  std::optional<std::string> shadow_settings;
  std::optional<bool> parallel_recording;
  bool paused = false;
  std::optional<bool> multi_draw;
  std::optional<bool> shadow_cache;
  std::optional<bool> cab_shadows;
  std::int32_t time_of_day = 43200;
  float time_speed = 1.0f;
  std::uint8_t season = 1;
  std::uint8_t weather = 0;
  bool vsync = true;
  std::int32_t fps_limit = 0;
  std::optional<WindowMode> window_mode;
  bool batching = true;
  std::uint32_t msaa = 4;
  bool sound = true;
  bool sound_offline = false;
  float volume = 0.5f;
  DebugView view_base;
  std::optional<DebugView> initial_view;
  bool menu_window = false;
  bool hdr = false;
  std::optional<std::uint32_t> backend;
  std::optional<bool> reshade_depth;
  std::string title = "Tarvelo shape viewer";
  std::filesystem::path content_root;  // where RTS's config.ini is looked for
  std::string capture_path;
  float capture_at = 10.0f;
  // Scene seconds each frame of a capture counts, however long it took to draw (0: the frame's
  // own time, at most 0.1 s): a scene run of a minute then takes as many frames on any machine.
  double capture_step = 0.0;
  // A capture run's window and surface, fixed so that its pictures and timings compare.
  std::uint32_t capture_width = 1280, capture_height = 720;
  std::optional<std::array<float, 6>> capture_camera;
  std::uint64_t capture_car = 0;
  std::vector<CaptureSwitch> capture_switches;
  bool capture_cab = false;
  std::optional<std::int32_t> capture_menu;
  std::vector<std::int32_t> capture_menu_more;
  bool capture_inspect = false;
  std::optional<std::uint64_t> capture_uncouple;
  std::optional<std::uint64_t> capture_drive;
  // Driving steps for the player's train, separated by ";" (the scene runs them in turn).
  std::string capture_driving;
  std::vector<std::uint64_t> capture_board;
  std::optional<std::uint64_t> capture_passage;
  bool capture_ok = false;
  bool capture_report = false;
  bool capture_tape = false;
};

}  // namespace tarvelo::viewer
