#pragma once
// Keys bound to named actions. The window reads the keyboard of a frame into a KeyboardFrame and
// knows keys, not what they do: each library that acts on keys lists its actions in a binding
// table of its own and reads them through it, so that every key is named in one place. A capture
// script or a test asks for an action by its name, as if its key had gone down.

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::viewer {

// The window system's key codes run from 32 (space) to 348 (menu).
inline constexpr int kFirstKey = 32;
inline constexpr int kKeyCount = 349;

struct KeyboardFrame {
  std::bitset<kKeyCount> pressed;  // went down since the frame before
  std::bitset<kKeyCount> held;     // down now
  bool shift = false, ctrl = false, alt = false;
  // A locomotive DLL's cab has the keyboard: the bindings kept out of it are silent.
  bool dll_cab = false;
  // Actions asked for by name in this frame, each as if its key went down and is held.
  std::vector<std::string> asked;

  // The key goes down in this frame (and is held).
  void press(int key);
  void hold(int key);
  void ask(std::string_view action) { asked.emplace_back(action); }
  bool was_asked(std::string_view action) const;
  friend bool operator==(const KeyboardFrame&, const KeyboardFrame&) = default;
};

// Whether a binding takes the frame its key goes down, or every frame it is held.
enum class KeyRead : std::uint8_t { pressed, held };
// A modifier the binding needs held, needs up, or leaves free.
enum class Modifier : std::uint8_t { any, held, up };

struct KeyBinding {
  constexpr KeyBinding(std::string_view name = {}, int code = 0, KeyRead how = KeyRead::pressed,
                       Modifier with_ctrl = Modifier::any, Modifier with_alt = Modifier::any,
                       Modifier with_shift = Modifier::any, bool not_in_dll_cab = false)
      : action(name),
        key(code),
        read(how),
        ctrl(with_ctrl),
        alt(with_alt),
        shift(with_shift),
        outside_dll_cab(not_in_dll_cab) {}

  std::string_view action;  // the name a script asks for
  int key;
  KeyRead read;
  Modifier ctrl;
  Modifier alt;
  Modifier shift;
  bool outside_dll_cab;  // silent while a DLL's cab has the keyboard
};

// The binding's key did what it reads with its modifiers, or its action was asked for.
bool binding_fires(const KeyboardFrame& keys, const KeyBinding& binding);

// The actions of one table that fired in a frame, by the table's enum (at most 64 of them).
template <class Action>
class ActionSet {
 public:
  bool operator[](Action action) const { return bits_.test(index(action)); }
  void set(Action action) { bits_.set(index(action)); }
  bool any() const { return bits_.any(); }

 private:
  static std::size_t index(Action action) { return static_cast<std::size_t>(action); }
  std::bitset<64> bits_;
};

template <class Action>
struct ActionBinding {
  Action action;
  KeyBinding key;
};

// Every action of the table that one of its bindings fires; an action may have several.
template <class Action, std::size_t N>
ActionSet<Action> read_actions(const KeyboardFrame& keys, const std::array<ActionBinding<Action>, N>& table) {
  ActionSet<Action> fired;
  for (const ActionBinding<Action>& binding : table)
    if (binding_fires(keys, binding.key)) fired.set(binding.action);
  return fired;
}

// The name a table gives an action; empty when it has none.
template <class Action, std::size_t N>
std::string_view action_name(const std::array<ActionBinding<Action>, N>& table, Action action) {
  for (const ActionBinding<Action>& binding : table)
    if (binding.action == action) return binding.key.action;
  return {};
}

}  // namespace tarvelo::viewer
