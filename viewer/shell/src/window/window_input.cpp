/*
 * Receives GLFW events, passes them to ImGui first and gathers what is left for the scene. The
 * callbacks find their InputState through the window's user pointer, turn the camera at once and
 * add up clicks, releases, wheel and key events; read_input hands these to the frame and clears
 * them. read_keyboard polls the key state instead, and its result feeds read_input and
 * update_flycam_capture, so it has to run before both.
 */
#include "tarvelo/viewer/shell/window/window_input.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <utility>

#include "tarvelo/viewer/shell/panels/interface_setup.h"

namespace tarvelo::viewer {

namespace {

InputState* state_of(GLFWwindow* window) {
  return static_cast<InputState*>(glfwGetWindowUserPointer(window));
}

bool down(GLFWwindow* window, int key) { return glfwGetKey(window, key) == GLFW_PRESS; }

// The interface sees every event first.
bool interface_on() { return ImGui::GetCurrentContext() != nullptr; }

// Called ahead of the filtering, so events that the interface takes are counted too.
void count_event(GLFWwindow* window) {
  if (InputState* s = state_of(window)) ++s->events;
}

void on_cursor(GLFWwindow* window, double x, double y) {
  count_event(window);
  if (interface_on()) ImGui_ImplGlfw_CursorPosCallback(window, x, y);
  InputState* s = state_of(window);
  if (!s || interface_wants_mouse()) return;
  // While skip_next_move is set, a move only renews the last position: changing the cursor mode
  // can make the position jump, which would swing the camera.
  if ((s->rotating || s->looking) && !s->skip_next_move) s->camera.drag(x - s->last_x, y - s->last_y);
  s->last_x = x;
  s->last_y = y;
}

void on_button(GLFWwindow* window, int button, int action, int mods) {
  count_event(window);
  if (interface_on()) ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
  InputState* s = state_of(window);
  if (!s) return;
  // Releases count even over the interface, so the scene learns that a drag begun in it has ended
  // there; presses over the interface are dropped.
  if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_RELEASE) ++s->releases;
  if (interface_wants_mouse()) return;
  if (button == GLFW_MOUSE_BUTTON_LEFT) {
    // A flying camera turns with the right button, which leaves the left one free for clicks;
    // otherwise the left button drags the view.
    if (action == GLFW_PRESS && !s->camera.flying)
      s->left_rotating = true;
    else if (action == GLFW_PRESS)
      ++s->clicks;
    else
      s->left_rotating = false;
  } else if (button == GLFW_MOUSE_BUTTON_RIGHT && action == GLFW_PRESS) {
    s->looking = s->camera.flying;
    s->right_rotating = !s->camera.flying;
    if (glfwRawMouseMotionSupported()) glfwSetInputMode(window, GLFW_RAW_MOUSE_MOTION, GLFW_TRUE);
    glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_DISABLED);
    s->skip_next_move = true;
  } else if (button == GLFW_MOUSE_BUTTON_RIGHT && action == GLFW_RELEASE) {
    // Both flags may already be clear, when update_flycam_capture gave the cursor back while the
    // button was still down.
    if (s->looking || s->right_rotating) {
      s->looking = s->right_rotating = false;
      glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
      s->skip_next_move = true;
    }
  }
  s->rotating = s->left_rotating || s->right_rotating;
  glfwGetCursorPos(window, &s->last_x, &s->last_y);
}

void on_scroll(GLFWwindow* window, double x, double y) {
  count_event(window);
  if (interface_on()) ImGui_ImplGlfw_ScrollCallback(window, x, y);
  InputState* s = state_of(window);
  if (!s || interface_wants_mouse()) return;
  if (down(window, GLFW_KEY_LEFT_CONTROL) || down(window, GLFW_KEY_RIGHT_CONTROL)) {
    s->camera.wheel_zoom(y);
    return;
  }
  // Ctrl with the wheel has returned above, so zooming leaves this sum alone. In a cab the sum
  // still grows, though the camera distance stays.
  s->wheel_sum += y;
  if (!s->in_cab) s->camera.wheel_distance(y);
}

void on_key(GLFWwindow* window, int key, int scancode, int action, int mods) {
  count_event(window);
  if (interface_on()) ImGui_ImplGlfw_KeyCallback(window, key, scancode, action, mods);
  InputState* s = state_of(window);
  if (!s || action == GLFW_REPEAT || interface_wants_keyboard()) return;
  s->key_events.push_back({key, action == GLFW_PRESS, (mods & GLFW_MOD_SHIFT) != 0,
                           (mods & GLFW_MOD_CONTROL) != 0, (mods & GLFW_MOD_ALT) != 0});
}

}  // namespace

void install_input_callbacks(GLFWwindow* window, InputState& state) {
  glfwSetWindowUserPointer(window, &state);
  glfwSetCursorPosCallback(window, on_cursor);
  glfwSetMouseButtonCallback(window, on_button);
  glfwSetScrollCallback(window, on_scroll);
  glfwSetKeyCallback(window, on_key);
  glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int c) {
    count_event(w);
    if (interface_on()) ImGui_ImplGlfw_CharCallback(w, c);
  });
}

void update_flycam_capture(GLFWwindow* window, InputState& state, const ActionSet<WindowAction>& actions,
                           const KeyboardFrame& keys, float step) {
  using A = WindowAction;
  if (actions[A::fly]) {
    state.camera.toggle_fly();
    if (!state.camera.flying && state.looking) {
      state.looking = false;
      glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
      state.skip_next_move = true;
    }
  }
  if (keys.dll_cab) return;
  state.camera.fly_move(actions[A::fly_forward], actions[A::fly_back], actions[A::fly_left],
                        actions[A::fly_right], actions[A::fly_up], actions[A::fly_down], keys.shift, step);
}

// Narrow wins when both are held. The first call steps half a degree, the next step comes after
// 0.5 s, then 30 follow each second. True is returned once, on the first call after release, if a
// step was made. When the call after the press has dt 0.55, the thresholds 0.5 and 0.533 are
// passed and 0.567 is not: two steps, one degree.
bool step_field_of_view(FovRepeat& repeat, float& fov_degrees, bool narrow, bool widen, double dt) {
  const int direction = narrow ? 1 : widen ? -1 : 0;
  if (direction == 0) {
    const bool changed = repeat.changed;
    repeat = {};
    return changed;
  }
  const auto one_step = [&] {
    if (direction > 0 && fov_degrees > 15.0f) fov_degrees -= 0.5f;
    if (direction < 0 && fov_degrees < 90.0f) fov_degrees += 0.5f;
    repeat.changed = true;
  };
  if (direction != repeat.direction) {
    repeat.direction = direction;
    repeat.held = 0.0;
    repeat.next_repeat = 0.5;
    one_step();
    return false;
  }
  repeat.held += dt;
  // The cap bounds the work after a long stall; steps left over run on later calls while the key
  // stays held.
  for (int i = 0; i < 64 && repeat.held >= repeat.next_repeat; ++i) {
    repeat.next_repeat += 1.0 / 30.0;
    one_step();
  }
  return false;
}

bool update_field_of_view(FovRepeat& repeat, float& fov_degrees, float step,
                          const ActionSet<WindowAction>& actions, bool keyboard) {
  // Without the keyboard both directions read as released, which ends a held change and reports
  // it.
  return step_field_of_view(repeat, fov_degrees, keyboard && actions[WindowAction::narrower],
                            keyboard && actions[WindowAction::wider], step);
}

KeyboardFrame read_keyboard(GLFWwindow* window, InputState& state) {
  KeyboardFrame keys;
  if (state.was_down.size() < std::size_t(kKeyCount)) state.was_down.assign(std::size_t(kKeyCount), 0);
  for (int key = kFirstKey; key < kKeyCount; ++key) {
    const auto at = static_cast<std::size_t>(key);
    const bool now = down(window, key);
    if (now) keys.held.set(at);
    // A press is a change from up to down since the last call, so a second call in the same frame
    // would find hardly any new presses.
    if (now && !state.was_down[at]) keys.pressed.set(at);
    state.was_down[at] = now ? 1 : 0;
  }
  const auto either = [&](int left, int right) {
    return keys.held.test(static_cast<std::size_t>(left)) || keys.held.test(static_cast<std::size_t>(right));
  };
  keys.ctrl = either(GLFW_KEY_LEFT_CONTROL, GLFW_KEY_RIGHT_CONTROL);
  keys.shift = either(GLFW_KEY_LEFT_SHIFT, GLFW_KEY_RIGHT_SHIFT);
  keys.alt = either(GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT);
  keys.dll_cab = state.cab_keys;
  return keys;
}

SceneInput read_input(GLFWwindow* window, InputState& state, const KeyboardFrame& keys) {
  SceneInput in;
  // Keys typed into the interface are its own: the scene sees none of them.
  if (!interface_wants_keyboard())
    in.keys = keys;
  else
    in.keys.dll_cab = keys.dll_cab;

  int width = 0, height = 0;
  glfwGetWindowSize(window, &width, &height);
  in.cursor_in_window = !state.looking && !interface_wants_mouse() && width > 0 && height > 0 &&
                        state.last_x >= 0 && state.last_x < width && state.last_y >= 0 &&
                        state.last_y < height;
  if (width > 0 && height > 0) {
    // In a 1280 x 720 window a cursor at 320, 180 gives x = 320 / 1280 * 2 - 1 = -0.5 and y = 1 -
    // 180 / 720 * 2 = 0.5; y is flipped because window coordinates grow downward.
    in.cursor_ndc_x = float(state.last_x / width * 2 - 1);
    in.cursor_ndc_y = float(1 - state.last_y / height * 2);
  }
  in.clicked = state.clicks > 0 && in.cursor_in_window;
  in.released = state.releases > 0;
  in.left_held = glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
  in.cursor_x = float(state.last_x);
  in.cursor_y = float(state.last_y);
  in.wheel = in.cursor_in_window ? float(state.wheel_sum) : 0.0f;
  in.key_events = std::move(state.key_events);
  // A moved-from vector has unspecified contents, so it is emptied explicitly. The counters below
  // are cleared even when unused, so a click outside the window is not delivered on a later frame.
  state.key_events.clear();
  state.clicks = state.releases = 0;
  state.wheel_sum = 0.0;
  return in;
}

}  // namespace tarvelo::viewer
