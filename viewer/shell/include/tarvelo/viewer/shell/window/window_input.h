#pragma once
// The window's keyboard and mouse: callbacks that fill the input state, and the per-frame record
// the scene gets.

#include <cstdint>
#include <vector>

#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

struct GLFWwindow;

namespace tarvelo::viewer {

// The field-of-view keys' repeat: 0.5 degrees at once, then after 0.5 s 30 times a second.
struct FovRepeat {
  int direction = 0;  // 1 narrower, -1 wider
  double held = 0.0;
  double next_repeat = 0.0;
  bool changed = false;
};

// What F7 opens with the modifiers held. A Linux desktop keeps Ctrl+Alt+F1..F12 for its consoles, so
// Ctrl+Shift+F7 opens the Track control window as Ctrl+Alt+F7 does.
enum class F7Action { station_names, signal_names, track_control };
F7Action f7_action(bool ctrl, bool alt, bool shift);

// True in the frame the keys are released after a change. `narrow` and `widen` are the held keys.
bool step_field_of_view(FovRepeat& repeat, float& fov_degrees, bool narrow, bool widen, double dt);

struct InputState {
  ViewerCamera camera;
  bool rotating = false, looking = false, left_rotating = false, right_rotating = false;
  int clicks = 0;
  int releases = 0;
  double wheel_sum = 0.0;
  bool in_cab = false;
  std::vector<KeyEvent> key_events;
  bool cab_keys = false;
  double last_x = 0.0, last_y = 0.0;
  bool skip_next_move = false;
  bool f_was_down = false, f10_was_down = false, pause_was_down = false, alt_enter_was_down = false,
       ctrl_f6_was_down = false;
  std::vector<std::uint8_t> was_down;  // the edge-detected keys of read_input
  FovRepeat fov;
  std::uint64_t events = 0;  // input events so far: an idle menu waits while none come
};

void install_input_callbacks(GLFWwindow* window, InputState& state);

// The F key and the free camera's movement keys.
void update_flycam_capture(GLFWwindow* window, InputState& state, float step);
bool update_field_of_view(GLFWwindow* window, FovRepeat& repeat, float& fov_degrees, float step,
                          bool keyboard);

SceneInput read_input(GLFWwindow* window, InputState& state);

// On the frame the key goes down.
bool key_edge(GLFWwindow* window, int key, bool& was_down);

}  // namespace tarvelo::viewer
