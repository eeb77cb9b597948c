/*
 * Finds out whether a window system can be reached, and runs the viewer's window through a
 * WindowLoop. A non-zero code from start() ends the run without finish(); otherwise frames follow
 * until running() or frame() returns false, and finish() gives the exit code.
 */
#include "tarvelo/viewer/shell/window/window_viewer.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tarvelo/platform/quiet_probes.h"
#include "window_loop.h"

namespace tarvelo::viewer {

bool window_system_available() {
  // Without a display named there is nothing to wait for.
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  platform::quiet_window_system_probe();
  glfwSetErrorCallback([](int, const char*) {});
  // Four tries with 250 ms between them give a display that is still starting about 750 ms; the
  // first success shuts GLFW down again.
  for (int attempt = 0; attempt < 4; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(250));
    if (glfwInit()) {
      glfwTerminate();
      return true;
    }
  }
  return false;
}

int run_window_viewer(ViewerScene& scene, const WindowOptions& options) {
  return run_window_viewer(scene, options, WindowLoopFaults{});
}

int run_window_viewer(ViewerScene& scene, const WindowOptions& options, const WindowLoopFaults& faults) {
  WindowLoop loop(scene, options, faults);
  if (const int code = loop.start(); code != 0) return code;
  while (loop.running() && loop.frame()) {
  }
  return loop.finish();
}

}  // namespace tarvelo::viewer
