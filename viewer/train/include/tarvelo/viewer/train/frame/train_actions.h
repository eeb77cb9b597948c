#pragma once
// The train view's keys: driving the player's train by the keyboard, its toggles, the camera's
// following, and the engineer's steps and actions. Each action's name is the word a capture
// script or the train probe asks for it by.

#include <array>
#include <initializer_list>
#include <optional>
#include <string_view>

#include "tarvelo/viewer/shell/window/key_bindings.h"
#include "tarvelo/viewer/shell/window/viewer_scene.h"

namespace tarvelo::viewer {

enum class TrainAction {
  throttle_up,       // Home
  throttle_down,     // End
  reverser_forward,  // Page Up: the way the driver faces
  reverser_back,     // Page Down
  brake_up,          // "]": the driver's brake valve a position towards emergency
  brake_down,        // "[": a position towards release
  brake_down_held,   // "[" held: the release position, which springs back to running once let go
  independent_up,    // ".": the independent brake on by a step
  independent_down,  // ","
  ep,                // K: the electro-pneumatic brake on or off
  horn,              // Space, held
  sand,              // X, held
  bell,              // B
  pantographs,       // P: lowered or raised
  left_doors,        // Y
  right_doors,       // U
  path_start,        // C: the player's train back to its path's start
  follow,            // V: the camera follows the train or stays
  walk_forward,      // the arrow keys, held
  walk_back,
  walk_left,
  walk_right,
  walk_slower,  // End, held: with Shift faster
  enter,        // Enter: the engineer acts on what he faces
  ctrl_enter,   // Ctrl+Enter: the other action, a ladder, a door from the inside
  open_window,  // keypad 0
  lean_out,     // keypad 1
};

extern const std::array<ActionBinding<TrainAction>, 29> train_bindings;

inline ActionSet<TrainAction> train_actions(const SceneInput& input) {
  return read_actions(input.keys, train_bindings);
}

// The action a script names; none for a word that is no train action.
std::optional<TrainAction> train_action_named(std::string_view name);
std::string_view train_action_name(TrainAction action);

// The input with the keys of these actions up and their names not asked, for what the car menu
// takes over while it is open.
SceneInput without_actions(const SceneInput& input, std::initializer_list<TrainAction> actions);

}  // namespace tarvelo::viewer
