#pragma once
// Small drawing routines of the main panel: the time panel, the frames-per-second counter, the
// loading screen and the scene's own section run unseen. Inside the interface frame only.

#include "tarvelo/viewer/shell/frame/scene_clock_state.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

struct ViewerState;

// Time of day, speed, season and weather of the clock, in the current window.
void draw_time_panel(ClockState& clock, bool has_environment);
// The counter in the top right corner, only while fps_counter is on.
void draw_fps_overlay(const ViewerState& state);
// The loading screen over the whole display.
void draw_loading_overlay(const SceneStatus& status);
// The scene's draw_panel in a 1-by-1 child where nothing of it is seen.
void draw_scene_panel_hidden(ViewerScene& scene, ViewerCamera& camera);

}  // namespace tarvelo::viewer
