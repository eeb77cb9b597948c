/*
 * Turns a path's native bytes into valid UTF-8 for display. The loop asks for the length of the
 * sequence at the front of what is left and copies it whole; at length 0 it writes U+FFFD for one
 * byte and tries again from the next.
 */
#include "tarvelo/viewer/panels/tape/wide_to_utf8.h"

#include <cstdint>
#include <string_view>

namespace tarvelo::viewer {

namespace {

// Length of the well-formed sequence at the start of `s`, 0 when there is none.
std::size_t sequence_length(std::string_view s) {
  // b(0) is read without a check, so s must not be empty; the caller's loop condition sees to
  // that.
  const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
  const auto tail = [&](std::size_t i) { return i < s.size() && (b(i) & 0xC0) == 0x80; };
  const std::uint8_t c = b(0);
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII.
  if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
  if (c >= 0xE0 && c <= 0xEF) {
    if (!tail(1) || !tail(2)) return 0;
    if (c == 0xE0 && b(1) < 0xA0) return 0;   // overlong
    if (c == 0xED && b(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (c >= 0xF0 && c <= 0xF4) {
    if (!tail(1) || !tail(2) || !tail(3)) return 0;
    if (c == 0xF0 && b(1) < 0x90) return 0;
    // F4 followed by 90 or more would lie beyond U+10FFFF, the last code point.
    if (c == 0xF4 && b(1) >= 0x90) return 0;
    return 4;
  }
  return 0;
}

}  // namespace

std::string wide_to_utf8(const std::filesystem::path& path) {
  // Binding native() to a std::string reference relies on a platform whose paths are made of char.
  const std::string& bytes = path.native();
  std::string out;
  out.reserve(bytes.size());
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const std::size_t n = sequence_length(rest);
    if (n == 0) {
      out += "\xEF\xBF\xBD";
      rest.remove_prefix(1);
    } else {
      out += rest.substr(0, n);
      rest.remove_prefix(n);
    }
  }
  return out;
}

}  // namespace tarvelo::viewer
