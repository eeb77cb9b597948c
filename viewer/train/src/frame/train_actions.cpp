/*
 * Ties each train action to its name, key and modifiers in one table, which the functions below
 * search from the top. An action may fill several rows, one per key, and a key may serve several
 * actions, so a lookup by name can stop at the first match while removing an action has to visit
 * each row.
 */
#include "tarvelo/viewer/train/frame/train_actions.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <algorithm>

namespace tarvelo::viewer {

namespace {

using A = TrainAction;
constexpr KeyRead pressed = KeyRead::pressed, held = KeyRead::held;
constexpr Modifier on = Modifier::held, off = Modifier::up, any = Modifier::any;
// The driving keys are the cab's while a locomotive DLL's cab has the keyboard.
constexpr bool cab = true;

}  // namespace

// The size has to grow with each new row: too small does not compile, too large leaves blank rows
// at the end. Left bracket has two rows because brake_down reads the press and brake_down_held the
// key kept down. End likewise serves throttle_down and walk_slower.
const std::array<ActionBinding<TrainAction>, 29> train_bindings{{
    {A::throttle_up, {"throttle_up", GLFW_KEY_HOME, pressed, any, any, any, cab}},
    {A::throttle_down, {"throttle_down", GLFW_KEY_END, pressed, any, any, any, cab}},
    {A::reverser_forward, {"reverser_forward", GLFW_KEY_PAGE_UP, pressed, any, any, any, cab}},
    {A::reverser_back, {"reverser_back", GLFW_KEY_PAGE_DOWN, pressed, any, any, any, cab}},
    {A::brake_up, {"brake_up", GLFW_KEY_RIGHT_BRACKET, pressed, any, any, any, cab}},
    {A::brake_down, {"brake_down", GLFW_KEY_LEFT_BRACKET, pressed, any, any, any, cab}},
    {A::brake_down_held, {"brake_down_held", GLFW_KEY_LEFT_BRACKET, held, any, any, any, cab}},
    {A::independent_up, {"independent_up", GLFW_KEY_PERIOD, pressed, any, any, any, cab}},
    {A::independent_down, {"independent_down", GLFW_KEY_COMMA, pressed, any, any, any, cab}},
    {A::ep, {"ep", GLFW_KEY_K, pressed, any, any, any, cab}},
    {A::horn, {"horn", GLFW_KEY_SPACE, held, any, any, any, cab}},
    {A::sand, {"sand", GLFW_KEY_X, held, any, any, any, cab}},
    {A::bell, {"bell", GLFW_KEY_B, pressed, any, any, any, cab}},
    {A::pantographs, {"pantographs", GLFW_KEY_P, pressed, any, any, any, cab}},
    {A::left_doors, {"left_doors", GLFW_KEY_Y, pressed, any, any, any, cab}},
    {A::right_doors, {"right_doors", GLFW_KEY_U, pressed, any, any, any, cab}},
    {A::path_start, {"path_start", GLFW_KEY_C, pressed, any, any, any, cab}},
    {A::follow, {"follow", GLFW_KEY_V, pressed, any, any, any, cab}},
    {A::walk_forward, {"walk_forward", GLFW_KEY_UP, held}},
    {A::walk_back, {"walk_back", GLFW_KEY_DOWN, held}},
    {A::walk_left, {"walk_left", GLFW_KEY_LEFT, held}},
    {A::walk_right, {"walk_right", GLFW_KEY_RIGHT, held}},
    {A::walk_slower, {"walk_slower", GLFW_KEY_END, held}},
    {A::enter, {"enter", GLFW_KEY_ENTER, pressed, any, off}},
    {A::enter, {"enter", GLFW_KEY_KP_ENTER, pressed, any, off}},
    {A::ctrl_enter, {"ctrl_enter", GLFW_KEY_ENTER, pressed, on, off}},
    {A::ctrl_enter, {"ctrl_enter", GLFW_KEY_KP_ENTER, pressed, on, off}},
    {A::open_window, {"open_window", GLFW_KEY_KP_0}},
    {A::lean_out, {"lean_out", GLFW_KEY_KP_1}},
}};

// The first row of that name answers. The doubled rows of enter and ctrl_enter agree in name and
// action, so their order does not matter. An unknown name gives nothing.
std::optional<TrainAction> train_action_named(std::string_view name) {
  for (const ActionBinding<TrainAction>& binding : train_bindings)
    if (binding.key.action == name) return binding.action;
  return std::nullopt;
}

std::string_view train_action_name(TrainAction action) { return action_name(train_bindings, action); }

SceneInput without_actions(const SceneInput& input, std::initializer_list<TrainAction> actions) {
  SceneInput copy = input;
  // No early exit: removing enter has to clear both the main and the keypad Enter key.
  for (const ActionBinding<TrainAction>& binding : train_bindings) {
    if (std::find(actions.begin(), actions.end(), binding.action) == actions.end()) continue;
    const auto key = static_cast<std::size_t>(binding.key.key);
    // The key itself is cleared, so other actions on it fall silent too: removing walk_slower
    // would also stop throttle_down, as both use End.
    copy.keys.pressed.reset(key);
    copy.keys.held.reset(key);
    // Asks are kept by action name, so this takes out just the named action, whatever shares its
    // key.
    std::erase(copy.keys.asked, binding.key.action);
  }
  return copy;
}

}  // namespace tarvelo::viewer
