/*
 * Turns up to two key names into key codes with modifier bits, splitting each name at its plus
 * signs and ignoring letter case and blanks around the pieces.
 */
#include <cctype>

#include "tarvelo/trainplugin/settings/dll_settings.h"

namespace tarvelo::trainplugin {

std::array<dllhost::SwitchKey, 2> parse_key_name(const std::vector<std::string>& names) {
  std::array<dllhost::SwitchKey, 2> keys{};
  // Names past the second are ignored, and a missing name leaves its entry at zero.
  for (std::size_t i = 0; i < names.size() && i < keys.size(); ++i) {
    std::string_view rest = names[i];
    while (true) {
      const std::size_t plus = rest.find('+');
      // Without a further plus, find gives npos and substr takes the whole rest. "Shift + a"
      // yields "Shift" and "a", hence modifiers 1 and key 'A' (65).
      std::string_view piece = rest.substr(0, plus);
      while (!piece.empty() && static_cast<unsigned char>(piece.front()) < '!') piece.remove_prefix(1);
      while (!piece.empty() && static_cast<unsigned char>(piece.back()) < '!') piece.remove_suffix(1);
      std::string lower(piece);
      for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (lower == "shift")
        keys[i].modifiers |= 1;
      else if (lower == "ctrl" || lower == "control")
        keys[i].modifiers |= 2;
      else if (lower == "alt")
        keys[i].modifiers |= 4;
      else if (lower == "space")
        keys[i].key = ' ';
      else if (!lower.empty())
        keys[i].key = static_cast<std::uint8_t>(std::toupper(static_cast<unsigned char>(piece.front())));
      if (plus == std::string_view::npos) break;
      rest.remove_prefix(plus + 1);
    }
  }
  return keys;
}

}  // namespace tarvelo::trainplugin
