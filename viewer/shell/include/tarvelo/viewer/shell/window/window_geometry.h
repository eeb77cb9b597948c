#pragma once
// The window's remembered rectangle and its three modes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/viewer/shell/settings/settings_store.h"

struct GLFWwindow;

namespace tarvelo::viewer {

struct WindowGeometry {
  std::string key;
  int x = 0, y = 0, width = 1280, height = 720;
  bool valid = false;
  bool maximized = false;
  double last_change = 0.0;
  bool pending = false;

  std::string text() const;  // "x y width height m"
  void save();
  // Each frame while windowed and not iconified; saves a second after the last change.
  void track(GLFWwindow* window, double now);
};

// Five integers; the size clamped to 320..16384 x 200..16384. No value when it does not parse.
std::optional<WindowGeometry> parse_window_geometry(std::string_view key, std::string_view text);
std::optional<WindowGeometry> read_window_geometry(std::string_view key);

struct MonitorArea {
  int x = 0, y = 0, width = 0, height = 0;
};
// A monitor's work area overlaps the window by 100 pixels across and its title strip by 15.
bool position_on_monitors(const WindowGeometry& geometry, const std::vector<MonitorArea>& monitors);
std::vector<MonitorArea> monitor_work_areas();

const char* window_mode_name(WindowMode mode);
const char* window_mode_label(WindowMode mode);

class WindowModeSwitcher {
 public:
  void apply(GLFWwindow* window, WindowMode mode);
  WindowMode current() const { return current_; }

 private:
  WindowMode current_ = WindowMode::windowed;
  int x_ = 100, y_ = 100, width_ = 1280, height_ = 720;
  bool maximized_ = false;
};

}  // namespace tarvelo::viewer
