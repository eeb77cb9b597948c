/*
 * Holds the table that ties keys to the scene's actions. Rows that share a key are told apart by
 * their modifiers, so a new row on a used key must not overlap the others. With F7 and the first
 * modifier held, signal_names needs the other two up, while track_control has two rows, one for
 * each of those held. The array's size has to grow with its rows.
 */
#include "tarvelo/viewer/scenes/scene/scene_actions.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

namespace tarvelo::viewer {

namespace {

using A = SceneAction;
constexpr KeyRead pressed = KeyRead::pressed, held = KeyRead::held;
// Short names for the modifier columns: on needs the key down, off needs it up, and any accepts
// both.
constexpr Modifier on = Modifier::held, off = Modifier::up, any = Modifier::any;

}  // namespace

// The keys of the RTS layout; those the cab of a locomotive DLL takes over are marked.
const std::array<ActionBinding<SceneAction>, 20> scene_bindings{{
    {A::labels, {"labels", GLFW_KEY_L, pressed, any, any, any, true}},
    {A::track_lines, {"track_lines", GLFW_KEY_T, pressed, any, any, any, true}},
    {A::flashlight, {"flashlight", GLFW_KEY_KP_2}},
    {A::car_menu, {"car_menu", GLFW_KEY_KP_3}},
    {A::tape, {"tape", GLFW_KEY_KP_5, pressed, on}},
    {A::tape_status, {"tape_status", GLFW_KEY_KP_5, pressed, off}},
    {A::inspector, {"inspector", GLFW_KEY_F12}},
    {A::car_info_pages, {"car_info_pages", GLFW_KEY_F5, pressed, off}},
    {A::limits_window, {"limits_window", GLFW_KEY_F5, pressed, on}},
    {A::stations_window, {"stations_window", GLFW_KEY_F6, pressed, off}},
    {A::tape_window, {"tape_window", GLFW_KEY_F9, pressed, on}},
    {A::car_view, {"car_view", GLFW_KEY_F3}},
    {A::activity_journal, {"activity_journal", GLFW_KEY_F11}},
    {A::activity_menu, {"activity_menu", GLFW_KEY_F8}},
    {A::station_names, {"station_names", GLFW_KEY_F7, pressed, off, off}},
    {A::signal_names, {"signal_names", GLFW_KEY_F7, pressed, on, off, off}},
    {A::track_control, {"track_control", GLFW_KEY_F7, pressed, on, on}},
    {A::track_control, {"track_control", GLFW_KEY_F7, pressed, on, any, on}},
    {A::animation_forward, {"animation_forward", GLFW_KEY_UP, held, any, any, any, true}},
    {A::animation_back, {"animation_back", GLFW_KEY_DOWN, held, any, any, any, true}},
}};

}  // namespace tarvelo::viewer
