// The driven unit's key bindings, read from its cab switches' shortcut names.
#include <cctype>

#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

// GLFW's codes of the unshifted keys; "<" and ">" are the shifted comma and full stop.
KeyChord key_of_character(char c) {
  // Callers must pass lower case, as parse_cab_key does: 'c' gives 99 - 97 + 65 = 67, the code of
  // the C key, while a capital falls through to the default.
  if (c >= 'a' && c <= 'z') return {static_cast<std::uint32_t>(c - 'a' + 65)};
  if (c >= '0' && c <= '9') return {static_cast<std::uint32_t>(c)};
  switch (c) {
    case '\'':
    case ',':
    case '-':
    case '.':
    case '/':
    case ';':
    case '=':
    case '[':
    case '\\':
    case ']':
    case '`':
      return {static_cast<std::uint32_t>(c)};
    case '<':
      return {44, true};
    case '>':
      return {46, true};
    default:
      // Key 0 means no key; load_cab_keys leaves such a chord out.
      return {};
  }
}

}  // namespace

KeyChord parse_cab_key(std::string_view name) {
  std::string text(name);
  // The cast matters: std::tolower is undefined for a negative char, which a non-ASCII byte can
  // be.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  bool shift = false;
  bool ctrl = false;
  std::string_view rest = text;
  // Prefixes are stripped in whatever order they come, so "Ctrl+Shift+A" and "Shift+Ctrl+A" both
  // end as key 65 with both modifiers.
  for (;;) {
    // "shiht+" is a spelling that content uses.
    if (rest.size() >= 6 && (rest.starts_with("shift+") || rest.starts_with("shiht+"))) {
      rest.remove_prefix(6);
      shift = true;
    } else if (rest.size() >= 5 && rest.starts_with("ctrl+")) {
      rest.remove_prefix(5);
      ctrl = true;
    } else {
      break;
    }
  }
  KeyChord chord;
  // Names of several characters other than "space" leave key 0, and so does an empty rest.
  if (rest == "space")
    chord.key = 32;
  else if (rest.size() == 1)
    chord = key_of_character(rest[0]);
  // The character may bring its own shift, so it is kept: "ctrl+<" gives key 44 with shift and
  // ctrl.
  chord.shift = chord.shift || shift;
  chord.ctrl = ctrl;
  return chord;
}

void LegacyDlls::load_cab_keys(std::int64_t unit) {
  // Cleared before the interior is looked up, so a unit without one does not keep the last unit's
  // keys.
  cab_keys.clear();
  const formats::InteriorDetails* interior = interior_of(unit);
  if (!interior) return;
  for (const formats::InteriorDetails::Switch& item : interior->switches) {
    const std::size_t names = item.assign_keys.size();
    for (std::size_t i = 0; i < names && i < 2; ++i) {
      const KeyChord chord = parse_cab_key(item.assign_keys[i]);
      if (chord.key == 0) continue;
      // A single name toggles with step 0; of two names the first steps up and the second down.
      // The count is of names, not of names understood, so the second stays at -1 even if the
      // first was skipped.
      const std::int32_t step = names < 2 ? 0 : (i == 0 ? 1 : -1);
      cab_keys.push_back({static_cast<std::uint32_t>(item.id), chord.key, chord.shift, chord.ctrl, step});
    }
  }
}

void LegacyDlls::sync_switches() {
  const std::int64_t unit = driven_unit();
  const dllhost::UnitOutput* output = output_of(unit);
  const formats::InteriorDetails* interior = interior_of(unit);
  if (!output || !interior) return;
  for (const CabKey& key : cab_keys) {
    const formats::InteriorDetails::Switch* item = interior->find_item(static_cast<std::int32_t>(key.id));
    // The request of an earlier round replaced the outputs, so the pointer is fetched again before
    // it is used.
    output = output_of(unit);
    if (!output) break;
    if (!item || !(item->flags & 0x4) || key.id >= output->controls.size()) continue;
    const dllhost::ControlRecord& control = output->controls[key.id];
    if (control.commanded == static_cast<std::int32_t>(control.switch_64)) continue;
    consist->can_switch(static_cast<std::uint64_t>(unit), key.id,
                        static_cast<std::int32_t>(control.switch_64));
    take_consist_log();
  }
  take_consist_log();
}

}  // namespace tarvelo::viewer
