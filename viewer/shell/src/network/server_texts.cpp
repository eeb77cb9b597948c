/*
 * Replaces control characters in text with spaces, and uses the same replacement to decide whether
 * a name may stand as a single path component.
 */
#include "tarvelo/viewer/shell/network/server_texts.h"

namespace tarvelo::viewer {

std::string printable_server_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) {
      // These controls take two bytes in UTF-8, so C2 85 becomes one space and the index skips its
      // second byte.
      out += ' ';
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      out += ' ';  // U+0080..U+009F
      ++i;
    } else {
      out += char(c);
    }
  }
  return out;
}

bool is_route_folder_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '/' || ch == '\\' || ch == ':' || c < 0x20 || c == 0x7F) return false;
  }
  // Only the two-byte controls can still make a difference here, since the loop has refused the
  // single-byte ones.
  return printable_server_text(name) == name;
}

}  // namespace tarvelo::viewer
