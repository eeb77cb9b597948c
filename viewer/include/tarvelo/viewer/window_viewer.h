#pragma once
// One window around one scene: device, window, surface, model renderer and pool start in order,
// the scene is attached, driven every frame and detached; the result is the exit code.

#include "tarvelo/viewer/viewer_scene.h"
#include "tarvelo/viewer/window_options.h"

namespace tarvelo::viewer {

// Start-up failures that tests force, to see each exit code and its clean-up.
struct WindowLoopFaults {
  bool no_window = false;
  bool no_surface = false;
  bool no_renderer = false;
};

int run_window_viewer(ViewerScene& scene, const WindowOptions& options);
int run_window_viewer(ViewerScene& scene, const WindowOptions& options, const WindowLoopFaults& faults);

}  // namespace tarvelo::viewer
