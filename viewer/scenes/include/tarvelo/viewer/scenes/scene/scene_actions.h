#pragma once
// The route scene's keys: its windows, labels and overlays, the car menu and the tape; the shape
// viewer's animation keys. The trains' driving and walking keys are the train view's own.

#include <array>

#include "tarvelo/viewer/shell/window/key_bindings.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

enum class SceneAction {
  labels,             // L
  track_lines,        // T
  flashlight,         // keypad 2
  car_menu,           // keypad 3
  tape,               // Ctrl+keypad 5: the speed recorder on or off
  tape_status,        // keypad 5
  inspector,          // F12
  car_info_pages,     // F5
  limits_window,      // Ctrl+F5
  stations_window,    // F6
  tape_window,        // Ctrl+F9
  car_view,           // F3
  activity_journal,   // F11
  activity_menu,      // F8
  station_names,      // F7
  signal_names,       // Ctrl+F7
  track_control,      // Ctrl+Alt+F7, or Ctrl+Shift+F7: a Linux desktop keeps Ctrl+Alt+F1..F12
  animation_forward,  // Up, in the shape viewer
  animation_back,     // Down
};

extern const std::array<ActionBinding<SceneAction>, 20> scene_bindings;

inline ActionSet<SceneAction> scene_actions(const SceneInput& input) {
  return read_actions(input.keys, scene_bindings);
}

}  // namespace tarvelo::viewer
