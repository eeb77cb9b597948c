#pragma once
// The window's own keys: its mode, the shading path, the pause, saving the view, and the free
// camera. Scenes read theirs from tables of their own.

#include <array>

#include "tarvelo/viewer/shell/window/key_bindings.h"

namespace tarvelo::viewer {

enum class WindowAction {
  window_mode,   // Alt+Enter: windowed or full screen
  shading_path,  // F10: the RTS look or the effects
  pause,
  save_view,  // Ctrl+F6
  fly,        // F: the free camera on or off
  fly_forward,
  fly_back,
  fly_left,
  fly_right,
  fly_up,
  fly_down,
  narrower,  // keypad +: the field of view
  wider,     // keypad -
};

extern const std::array<ActionBinding<WindowAction>, 14> window_bindings;

}  // namespace tarvelo::viewer
