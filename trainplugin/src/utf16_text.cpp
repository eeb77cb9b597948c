/*
 * Converts text between UTF-8 and UTF-16, the latter being the form of the strings in the DLL
 * settings.
 */
#include "tarvelo/trainplugin/utf16_text.h"

#include <tarvelo/core/utf8.h>

#include <cstdint>

namespace tarvelo::trainplugin {

std::string utf16_to_utf8(std::u16string_view units) {
  // The units as they lie in memory are UTF-16LE on every machine this runs on.
  return core::utf16le_to_utf8(
      std::string_view(reinterpret_cast<const char*>(units.data()), units.size() * 2));
}

std::u16string utf8_to_utf16(std::string_view bytes) {
  std::u16string out;
  // Enough for the whole result: four bytes give two units at most, and shorter sequences give
  // one.
  out.reserve(bytes.size());
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    const std::uint32_t b0 = p[i];
    // Bytes after the current one. Each branch checks it, so a sequence cut off at the end is not
    // read past the buffer.
    const std::size_t left = n - i - 1;
    std::uint32_t cp;
    if (b0 >= 0xF0 && left >= 3) {
      cp = (b0 & 0x7) << 18 | (p[i + 1] & 0x3Fu) << 12 | (p[i + 2] & 0x3Fu) << 6 | (p[i + 3] & 0x3Fu);
      i += 4;
    } else if (b0 >= 0xE0 && left >= 2) {
      cp = (b0 & 0xF) << 12 | (p[i + 1] & 0x3Fu) << 6 | (p[i + 2] & 0x3Fu);
      i += 3;
    } else if (b0 >= 0xC0 && left >= 1) {
      cp = (b0 & 0x1F) << 6 | (p[i + 1] & 0x3Fu);
      i += 2;
    } else {
      // ASCII, and also a stray continuation byte, becomes one unit of the same value.
      cp = b0;
      i += 1;
    }
    if (cp < 0x10000) {
      out.push_back(static_cast<char16_t>(cp));
    } else {
      // U+1F600 leaves 0xF600 after the subtraction, giving the pair D83D DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
    }
  }
  return out;
}

}  // namespace tarvelo::trainplugin
