/*
 * Decides whether a key binding fires in a frame, from a snapshot of the keyboard. The snapshot is
 * filled first through press and hold, then each binding is tested against it.
 */
#include "tarvelo/viewer/shell/window/key_bindings.h"

#include <algorithm>

namespace tarvelo::viewer {
namespace {

// Guards the bitsets, whose test throws on an index past their size.
bool in_range(int key) { return key >= kFirstKey && key < kKeyCount; }

bool allows(Modifier wanted, bool down) {
  return wanted == Modifier::any || (wanted == Modifier::held) == down;
}

}  // namespace

void KeyboardFrame::press(int key) {
  if (!in_range(key)) return;
  // A pressed key also counts as held, so a quick tap still reaches bindings that read held.
  pressed.set(static_cast<std::size_t>(key));
  held.set(static_cast<std::size_t>(key));
}

void KeyboardFrame::hold(int key) {
  if (in_range(key)) held.set(static_cast<std::size_t>(key));
}

bool KeyboardFrame::was_asked(std::string_view action) const {
  return std::find(asked.begin(), asked.end(), action) != asked.end();
}

bool binding_fires(const KeyboardFrame& keys, const KeyBinding& binding) {
  // An action asked for by name fires regardless of key, modifiers and cab.
  if (!binding.action.empty() && keys.was_asked(binding.action)) return true;
  if (!in_range(binding.key) || (binding.outside_dll_cab && keys.dll_cab)) return false;
  const std::size_t key = static_cast<std::size_t>(binding.key);
  const bool down = binding.read == KeyRead::pressed ? keys.pressed.test(key) : keys.held.test(key);
  return down && allows(binding.ctrl, keys.ctrl) && allows(binding.alt, keys.alt) &&
         allows(binding.shift, keys.shift);
}

}  // namespace tarvelo::viewer
