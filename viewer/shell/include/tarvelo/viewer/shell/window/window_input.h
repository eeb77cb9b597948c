#pragma once
// The window's keyboard and mouse: callbacks that fill the input state, and the per-frame record
// the scene gets.

#include <cstdint>
#include <vector>

#include "tarvelo/viewer/shell/views/viewer_camera.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"
#include "tarvelo/viewer/shell/window/window_actions.h"

struct GLFWwindow;

namespace tarvelo::viewer {

// The field-of-view keys' repeat: 0.5 degrees at once, then after 0.5 s 30 times a second.
struct FovRepeat {
  int direction = 0;  // 1 narrower, -1 wider
  double held = 0.0;
  double next_repeat = 0.0;
  bool changed = false;
};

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
  std::vector<std::uint8_t> was_down;  // every key's state in the frame before, for its edge
  FovRepeat fov;
  std::uint64_t events = 0;  // input events so far: an idle menu waits while none come
};

void install_input_callbacks(GLFWwindow* window, InputState& state);

// Every key as it stands and whether it went down since the frame before, with the modifiers;
// `dll_cab` from the state's cab_keys.
KeyboardFrame read_keyboard(GLFWwindow* window, InputState& state);

// The free camera: F turns it on and off, its movement keys move it.
void update_flycam_capture(GLFWwindow* window, InputState& state, const ActionSet<WindowAction>& actions,
                           const KeyboardFrame& keys, float step);
// The keypad's + and -, unless the interface has the keyboard; true as step_field_of_view.
bool update_field_of_view(FovRepeat& repeat, float& fov_degrees, float step,
                          const ActionSet<WindowAction>& actions, bool keyboard);

// The scene's frame: the keys (none while the interface has the keyboard), the cursor and the wheel.
SceneInput read_input(GLFWwindow* window, InputState& state, const KeyboardFrame& keys);

}  // namespace tarvelo::viewer
