/*
 * Stores a window's position, size and maximised flag as one settings string, checks a stored
 * position against the monitors, and moves a window between its modes. Track compares the live
 * window with the last known geometry and saves it once it has stood still; the parser turns the
 * string back. The mode switcher keeps a windowed rectangle of its own.
 */
#include "tarvelo/viewer/shell/window/window_geometry.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace tarvelo::viewer {

// Order and count must match parse_window_geometry, for example "100 50 1280 720 0"; valid is not
// written, since a successful parse sets it.
std::string WindowGeometry::text() const {
  return std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
         std::to_string(height) + " " + (maximized ? "1" : "0");
}

void WindowGeometry::save() {
  save_setting(key, text());
  pending = false;
}

void WindowGeometry::track(GLFWwindow* window, double now) {
  WindowGeometry seen = *this;
  // A maximised window updates only the flag, so the stored rectangle stays the one to return to
  // after restoring.
  if (glfwGetWindowAttrib(window, GLFW_MAXIMIZED)) {
    seen.maximized = true;
  } else {
    glfwGetWindowPos(window, &seen.x, &seen.y);
    glfwGetWindowSize(window, &seen.width, &seen.height);
    seen.maximized = false;
    seen.valid = true;
  }
  // A zero size, as a minimised window can report, is ignored and does not replace a usable one.
  if (seen.width > 0 && seen.height > 0 &&
      (seen.x != x || seen.y != y || seen.width != width || seen.height != height ||
       seen.maximized != maximized || seen.valid != valid)) {
    x = seen.x;
    y = seen.y;
    width = seen.width;
    height = seen.height;
    maximized = seen.maximized;
    valid = seen.valid;
    // Each change restarts the wait, so a continuous drag is written once, more than a second
    // after its last change, and not on every frame.
    last_change = now;
    pending = true;
  }
  if (pending && now - last_change > 1.0) save();
}

std::optional<WindowGeometry> parse_window_geometry(std::string_view key, std::string_view text) {
  std::int64_t v[5];
  const char* at = text.data();
  const char* end = text.data() + text.size();
  // from_chars skips no leading blanks, hence the inner loop. A missing, malformed or overflowing
  // number rejects the whole text; anything after the fifth number is ignored.
  for (std::int64_t& n : v) {
    while (at < end && (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n')) ++at;
    const auto [next, ec] = std::from_chars(at, end, n);
    if (ec != std::errc()) return std::nullopt;
    at = next;
  }
  WindowGeometry g;
  g.key = std::string(key);
  const auto narrow = [](std::int64_t n) { return int(std::clamp<std::int64_t>(n, INT32_MIN, INT32_MAX)); };
  g.x = narrow(v[0]);
  g.y = narrow(v[1]);
  g.width = int(std::clamp<std::int64_t>(v[2], 320, 16384));
  g.height = int(std::clamp<std::int64_t>(v[3], 200, 16384));
  g.valid = true;
  g.maximized = v[4] != 0;
  return g;
}

std::optional<WindowGeometry> read_window_geometry(std::string_view key) {
  const std::optional<std::string> text = read_setting(key);
  if (!text) return std::nullopt;
  return parse_window_geometry(key, *text);
}

// One monitor must hold 100 units of the width and 15 of the 30 above the content area, where the
// title bar sits. On a 1920 x 1080 area at 0,0, a window at x 1850 has 1920 - 1850 = 70 across and
// fails; at y 10 the strip is 10 - 0 = 10 and fails too. The sums are 64-bit because a stored x
// may lie near the int limits.
bool position_on_monitors(const WindowGeometry& g, const std::vector<MonitorArea>& monitors) {
  for (const MonitorArea& m : monitors) {
    const std::int64_t across =
        std::min<std::int64_t>(std::int64_t(g.x) + g.width, std::int64_t(m.x) + m.width) -
        std::max<std::int64_t>(g.x, m.x);
    const std::int64_t strip = std::min<std::int64_t>(g.y, std::int64_t(m.y) + m.height) -
                               std::max<std::int64_t>(std::int64_t(g.y) - 30, m.y);
    if (across >= 100 && strip >= 15) return true;
  }
  return false;
}

std::vector<MonitorArea> monitor_work_areas() {
  std::vector<MonitorArea> out;
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    MonitorArea a;
    glfwGetMonitorWorkarea(monitors[i], &a.x, &a.y, &a.width, &a.height);
    out.push_back(a);
  }
  return out;
}

const char* window_mode_name(WindowMode mode) {
  switch (mode) {
    case WindowMode::borderless:
      return "borderless";
    case WindowMode::fullscreen:
      return "fullscreen";
    default:
      return "windowed";
  }
}

const char* window_mode_label(WindowMode mode) {
  switch (mode) {
    case WindowMode::borderless:
      return "Borderless window";
    case WindowMode::fullscreen:
      return "Full screen";
    default:
      return "In a window";
  }
}

namespace {

// The monitor the window is full screen on, else the one under its centre, else the primary one.
GLFWmonitor* target_monitor(GLFWwindow* window) {
  if (GLFWmonitor* own = glfwGetWindowMonitor(window)) return own;
  int x = 0, y = 0, w = 0, h = 0;
  glfwGetWindowPos(window, &x, &y);
  glfwGetWindowSize(window, &w, &h);
  const int cx = x + w / 2, cy = y + h / 2;
  int count = 0;
  GLFWmonitor** monitors = glfwGetMonitors(&count);
  for (int i = 0; i < count; ++i) {
    const GLFWvidmode* mode = glfwGetVideoMode(monitors[i]);
    if (!mode) continue;
    int mx = 0, my = 0;
    glfwGetMonitorPos(monitors[i], &mx, &my);
    if (cx >= mx && cx < mx + mode->width && cy >= my && cy < my + mode->height) return monitors[i];
  }
  return glfwGetPrimaryMonitor();
}

}  // namespace

void WindowModeSwitcher::apply(GLFWwindow* window, WindowMode mode) {
  if (mode == current_) return;
  // Only the step out of windowed mode records the rectangle; going from borderless to full screen
  // keeps it for the later return.
  if (current_ == WindowMode::windowed) {
    maximized_ = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) != 0;
    // Restored first, because the position and size read next must be those of the unmaximised
    // window.
    if (maximized_) glfwRestoreWindow(window);
    glfwGetWindowPos(window, &x_, &y_);
    glfwGetWindowSize(window, &width_, &height_);
  }
  GLFWmonitor* monitor = target_monitor(window);
  const GLFWvidmode* video = monitor ? glfwGetVideoMode(monitor) : nullptr;
  if (mode != WindowMode::windowed && !video) return;
  if (mode == WindowMode::windowed) {
    glfwSetWindowAttrib(window, GLFW_DECORATED, GLFW_TRUE);
    glfwSetWindowMonitor(window, nullptr, x_, y_, width_, height_, GLFW_DONT_CARE);
    if (maximized_) glfwMaximizeWindow(window);
  } else if (mode == WindowMode::borderless) {
    int mx = 0, my = 0;
    glfwGetMonitorPos(monitor, &mx, &my);
    glfwSetWindowMonitor(window, nullptr, mx, my, video->width, video->height, GLFW_DONT_CARE);
    glfwSetWindowAttrib(window, GLFW_DECORATED, GLFW_FALSE);
    // Removing the frame can shift or resize the content area, so both are set again to cover the
    // monitor.
    glfwSetWindowPos(window, mx, my);
    glfwSetWindowSize(window, video->width, video->height);
  } else {
    glfwSetWindowMonitor(window, monitor, 0, 0, video->width, video->height, video->refreshRate);
  }
  current_ = mode;
}

}  // namespace tarvelo::viewer
