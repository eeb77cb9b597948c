// Paths are native here, so the text is only made well-formed: one U+FFFD per byte that does not
// start or continue a valid sequence.

#include "tarvelo/viewer/panels/utf8_path_text.h"

#include "tarvelo/core/utf8.h"

#include <string>

namespace tarvelo::viewer {
namespace {

// The length of the valid sequence at `at`, 0 when there is none.
std::size_t sequence_length(std::string_view text, std::size_t at, std::uint32_t& code_point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return code_point = lead, 1;
  std::size_t length = 0;
  std::uint32_t lowest = 0;
  if ((lead & 0xE0) == 0xC0)
    length = 2, code_point = lead & 0x1F, lowest = 0x80;
  else if ((lead & 0xF0) == 0xE0)
    length = 3, code_point = lead & 0x0F, lowest = 0x800;
  else if ((lead & 0xF8) == 0xF0)
    length = 4, code_point = lead & 0x07, lowest = 0x10000;
  else
    return 0;
  if (at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    code_point = (code_point << 6) | (byte(at + i) & 0x3F);
  }
  if (code_point < lowest || code_point > 0x10FFFF || (code_point >= 0xD800 && code_point <= 0xDFFF))
    return 0;
  return length;
}

}  // namespace

std::filesystem::path utf8_to_path_text(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::uint32_t code_point = 0;
    const std::size_t length = sequence_length(text, at, code_point);
    if (length == 0) {
      core::append_utf8(clean, 0xFFFD);
      ++at;
      continue;
    }
    clean.append(text.substr(at, length));
    at += length;
  }
  return std::filesystem::path(std::u8string(clean.begin(), clean.end()));
}

}  // namespace tarvelo::viewer
