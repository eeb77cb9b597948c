/*
 * Holds the table that ties the window's own actions to GLFW keys; the frame loop reads it against
 * each keyboard snapshot. An action may have several rows, as window_mode has for the main and the
 * keypad Enter, and any one of them triggers it. Movement rows read held so that they repeat each
 * frame, while toggles read pressed and act once.
 */
#include "tarvelo/viewer/shell/window/window_actions.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace tarvelo::viewer {

namespace {

using A = WindowAction;
constexpr KeyRead held = KeyRead::held;
// Short names keep the rows readable: off demands that the modifier is up, any ignores it.
constexpr Modifier on = Modifier::held, off = Modifier::up, any = Modifier::any;

}  // namespace

// The free camera's keys are the cab's while a DLL's cab has the keyboard.
const std::array<ActionBinding<WindowAction>, 14> window_bindings{{
    {A::window_mode, {"window_mode", GLFW_KEY_ENTER, KeyRead::pressed, any, on}},
    {A::window_mode, {"window_mode", GLFW_KEY_KP_ENTER, KeyRead::pressed, any, on}},
    {A::shading_path, {"shading_path", GLFW_KEY_F10}},
    {A::pause, {"pause", GLFW_KEY_PAUSE}},
    {A::save_view, {"save_view", GLFW_KEY_F6, KeyRead::pressed, on}},
    {A::fly, {"fly", GLFW_KEY_F, KeyRead::pressed, any, any, any, true}},
    {A::fly_forward, {"fly_forward", GLFW_KEY_W, held, any, any, any, true}},
    {A::fly_back, {"fly_back", GLFW_KEY_S, held, any, any, any, true}},
    {A::fly_left, {"fly_left", GLFW_KEY_A, held, any, any, any, true}},
    {A::fly_right, {"fly_right", GLFW_KEY_D, held, any, any, any, true}},
    {A::fly_up, {"fly_up", GLFW_KEY_E, held, any, any, any, true}},
    {A::fly_down, {"fly_down", GLFW_KEY_Q, held, any, any, any, true}},
    {A::narrower, {"narrower", GLFW_KEY_KP_ADD, held, off}},
    {A::wider, {"wider", GLFW_KEY_KP_SUBTRACT, held, off}},
}};

}  // namespace tarvelo::viewer
