#pragma once
// A frame's input with the keys of train actions down as their bindings read them: a key that
// is read when it goes down is pressed (and held), one read while held is held, and a modifier
// the binding needs is held with it.

#include <initializer_list>

#include "tarvelo/viewer/train/frame/train_actions.h"

namespace tarvelo::viewer::testing {

inline SceneInput keys_of(std::initializer_list<TrainAction> actions) {
  SceneInput input;
  for (const TrainAction action : actions)
    for (const ActionBinding<TrainAction>& binding : train_bindings) {
      if (binding.action != action) continue;
      if (binding.key.read == KeyRead::pressed)
        input.keys.press(binding.key.key);
      else
        input.keys.hold(binding.key.key);
      input.keys.ctrl = input.keys.ctrl || binding.key.ctrl == Modifier::held;
      break;
    }
  return input;
}

}  // namespace tarvelo::viewer::testing
