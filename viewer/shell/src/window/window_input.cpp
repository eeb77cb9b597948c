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

void count_event(GLFWwindow* window) {
  if (InputState* s = state_of(window)) ++s->events;
}

void on_cursor(GLFWwindow* window, double x, double y) {
  count_event(window);
  if (interface_on()) ImGui_ImplGlfw_CursorPosCallback(window, x, y);
  InputState* s = state_of(window);
  if (!s || interface_wants_mouse()) return;
  if ((s->rotating || s->looking) && !s->skip_next_move) s->camera.drag(x - s->last_x, y - s->last_y);
  s->last_x = x;
  s->last_y = y;
}

void on_button(GLFWwindow* window, int button, int action, int mods) {
  count_event(window);
  if (interface_on()) ImGui_ImplGlfw_MouseButtonCallback(window, button, action, mods);
  InputState* s = state_of(window);
  if (!s) return;
  if (button == GLFW_MOUSE_BUTTON_LEFT && action == GLFW_RELEASE) ++s->releases;
  if (interface_wants_mouse()) return;
  if (button == GLFW_MOUSE_BUTTON_LEFT) {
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

// Edge detection over the state's per-key flags.
struct Keys {
  GLFWwindow* window;
  InputState& state;
  bool keyboard = true;  // false while the interface wants the keyboard: every key reads as up
  bool held(int key) const { return keyboard && down(window, key); }
  bool pressed(int key) {
    if (state.was_down.size() <= size_t(GLFW_KEY_LAST)) state.was_down.assign(size_t(GLFW_KEY_LAST) + 1, 0);
    const bool now = held(key);
    const bool edge = now && !state.was_down[size_t(key)];
    state.was_down[size_t(key)] = now;
    return edge;
  }
};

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

bool key_edge(GLFWwindow* window, int key, bool& was_down) {
  const bool now = down(window, key);
  const bool edge = now && !was_down;
  was_down = now;
  return edge;
}

void update_flycam_capture(GLFWwindow* window, InputState& state, float step) {
  if (!state.cab_keys && key_edge(window, GLFW_KEY_F, state.f_was_down)) {
    state.camera.toggle_fly();
    if (!state.camera.flying && state.looking) {
      state.looking = false;
      glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
      state.skip_next_move = true;
    }
  }
  if (state.cab_keys) return;
  const bool fast = down(window, GLFW_KEY_LEFT_SHIFT) || down(window, GLFW_KEY_RIGHT_SHIFT);
  state.camera.fly_move(down(window, GLFW_KEY_W), down(window, GLFW_KEY_S), down(window, GLFW_KEY_A),
                        down(window, GLFW_KEY_D), down(window, GLFW_KEY_E), down(window, GLFW_KEY_Q), fast,
                        step);
}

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
  for (int i = 0; i < 64 && repeat.held >= repeat.next_repeat; ++i) {
    repeat.next_repeat += 1.0 / 30.0;
    one_step();
  }
  return false;
}

bool update_field_of_view(GLFWwindow* window, FovRepeat& repeat, float& fov_degrees, float step,
                          bool keyboard) {
  const bool counts =
      keyboard && !down(window, GLFW_KEY_LEFT_CONTROL) && !down(window, GLFW_KEY_RIGHT_CONTROL);
  return step_field_of_view(repeat, fov_degrees, counts && down(window, GLFW_KEY_KP_ADD),
                            counts && down(window, GLFW_KEY_KP_SUBTRACT), step);
}

F7Action f7_action(bool ctrl, bool alt, bool shift) {
  if (ctrl && (alt || shift)) return F7Action::track_control;
  return ctrl ? F7Action::signal_names : F7Action::station_names;
}

SceneInput read_input(GLFWwindow* window, InputState& state) {
  SceneInput in;
  Keys k{window, state, !interface_wants_keyboard()};
  const bool ctrl = k.held(GLFW_KEY_LEFT_CONTROL) || k.held(GLFW_KEY_RIGHT_CONTROL);
  const bool shift = k.held(GLFW_KEY_LEFT_SHIFT) || k.held(GLFW_KEY_RIGHT_SHIFT);
  const bool alt = k.held(GLFW_KEY_LEFT_ALT) || k.held(GLFW_KEY_RIGHT_ALT);

  const bool f5 = k.pressed(GLFW_KEY_F5), f7 = k.pressed(GLFW_KEY_F7), f9 = k.pressed(GLFW_KEY_F9);
  const bool f6 = k.pressed(GLFW_KEY_F6);
  // Both are read: reading a key keeps its state for the next frame's edge.
  const bool main_enter = k.pressed(GLFW_KEY_ENTER), keypad_enter = k.pressed(GLFW_KEY_KP_ENTER);
  const bool enter = main_enter || keypad_enter;
  in.inspector = k.pressed(GLFW_KEY_F12);
  in.train_cars = f5 && !ctrl;
  in.speed_limits = f5 && ctrl;
  in.shift_for_f5 = shift;
  const F7Action f7_opens = f7_action(ctrl, alt, shift);
  in.track_control_window = f7 && f7_opens == F7Action::track_control;
  in.signal_names = f7 && f7_opens == F7Action::signal_names;
  in.station_names = f7 && f7_opens == F7Action::station_names && !alt;
  in.stations_ahead = f6 && !ctrl;
  in.tape_window = f9 && ctrl;
  in.cab_view_cycle = k.pressed(GLFW_KEY_F3);
  in.activity_window = k.pressed(GLFW_KEY_F11);
  in.activity_menu = k.pressed(GLFW_KEY_F8);
  // The RTS layout with the keypad keys.
  in.open_window = k.pressed(GLFW_KEY_KP_0);
  in.lean_out = k.pressed(GLFW_KEY_KP_1);
  in.car_menu = k.pressed(GLFW_KEY_KP_3);
  in.flashlight = k.pressed(GLFW_KEY_KP_2);
  const bool num5 = k.pressed(GLFW_KEY_KP_5);
  in.tape_toggle = num5 && ctrl;
  in.tape_locomotive = num5 && !ctrl;

  if (!state.cab_keys) {
    in.up_held = k.held(GLFW_KEY_UP);
    in.down_held = k.held(GLFW_KEY_DOWN);
    in.toggle_follow = k.pressed(GLFW_KEY_V);
    in.toggle_track_lines = k.pressed(GLFW_KEY_T);
    in.toggle_labels = k.pressed(GLFW_KEY_L);
    in.throttle_up = k.pressed(GLFW_KEY_HOME);
    in.throttle_down = k.pressed(GLFW_KEY_END);
    in.reverser_forward = k.pressed(GLFW_KEY_PAGE_UP);
    in.reverser_back = k.pressed(GLFW_KEY_PAGE_DOWN);
    in.train_brake_release = k.pressed(GLFW_KEY_RIGHT_BRACKET);
    in.train_brake_apply = k.pressed(GLFW_KEY_LEFT_BRACKET);
    in.train_brake_apply_held = k.held(GLFW_KEY_LEFT_BRACKET);
    in.independent_release = k.pressed(GLFW_KEY_PERIOD);
    in.independent_apply = k.pressed(GLFW_KEY_COMMA);
    in.ep_brake_toggle = k.pressed(GLFW_KEY_K);
    in.horn = k.held(GLFW_KEY_SPACE);
    in.sand = k.held(GLFW_KEY_X);
    in.whistle_toggle = k.pressed(GLFW_KEY_B);
    in.pantographs_toggle = k.pressed(GLFW_KEY_P);
    in.doors_left = k.pressed(GLFW_KEY_Y);
    in.doors_right = k.pressed(GLFW_KEY_U);
    in.put_on_path_start = k.pressed(GLFW_KEY_C);
  }
  in.walk_forward = k.held(GLFW_KEY_UP);
  in.walk_back = k.held(GLFW_KEY_DOWN);
  in.walk_left = k.held(GLFW_KEY_LEFT);
  in.walk_right = k.held(GLFW_KEY_RIGHT);
  in.run = shift;
  in.walk_slower = k.held(GLFW_KEY_END);
  in.enter = enter && !alt;
  in.ctrl_enter = enter && ctrl && !alt;
  in.alt_held = alt;

  int width = 0, height = 0;
  glfwGetWindowSize(window, &width, &height);
  in.cursor_in_window = !state.looking && !interface_wants_mouse() && width > 0 && height > 0 &&
                        state.last_x >= 0 && state.last_x < width && state.last_y >= 0 &&
                        state.last_y < height;
  if (width > 0 && height > 0) {
    in.cursor_ndc_x = float(state.last_x / width * 2 - 1);
    in.cursor_ndc_y = float(1 - state.last_y / height * 2);
  }
  in.clicked = state.clicks > 0 && in.cursor_in_window;
  in.released = state.releases > 0;
  in.left_held = glfwGetMouseButton(window, GLFW_MOUSE_BUTTON_LEFT) == GLFW_PRESS;
  in.cursor_x = float(state.last_x);
  in.cursor_y = float(state.last_y);
  in.shift_held = shift;
  in.wheel = in.cursor_in_window ? float(state.wheel_sum) : 0.0f;
  in.key_events = std::move(state.key_events);
  state.key_events.clear();
  state.clicks = state.releases = 0;
  state.wheel_sum = 0.0;
  return in;
}

}  // namespace tarvelo::viewer
