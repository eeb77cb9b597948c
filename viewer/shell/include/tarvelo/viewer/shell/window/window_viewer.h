#pragma once
// One window around one scene: device, window, surface, model renderer and pool start in order,
// the scene is attached, driven every frame and detached; the result is the exit code.

#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/shell/window/window_options.h"

namespace tarvelo::viewer {

// Failures that tests force: at start-up, to see each exit code and its clean-up; in every frame,
// to see a frame that cannot be drawn skipped while the clock and the scene go on.
struct WindowLoopFaults {
  bool no_window = false;
  bool no_surface = false;
  bool no_renderer = false;
  bool zero_framebuffer = false;  // as a minimised window reports
  bool no_frame_texture = false;  // the surface hands out no texture
};

int run_window_viewer(ViewerScene& scene, const WindowOptions& options);
// Whether a window can be opened at all (a display to open it on); nothing is printed.
bool window_system_available();
int run_window_viewer(ViewerScene& scene, const WindowOptions& options, const WindowLoopFaults& faults);

}  // namespace tarvelo::viewer
