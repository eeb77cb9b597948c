/*
 * Converts UTF-16 to UTF-8, lower-cases and validates UTF-8, and moves between UTF-8 text and
 * filesystem paths. The UTF-16 converters and the lower-casing decode to code points and share
 * append_utf8 for encoding. The path functions run is_valid_utf8 first and throw
 * Utf8ConversionError when it fails. No state is kept between calls.
 */
#include "tarvelo/core/utf8.h"

#include <cstdint>

namespace tarvelo::core {

namespace {

// One-to-one lower-casing for ASCII, Latin-1 and basic Cyrillic; other code points come back
// unchanged.
std::uint32_t fold(std::uint32_t cp) {
  if (cp >= 0x41 && cp <= 0x5A) return cp + 0x20;
  // 0xD7 is the multiplication sign among the capitals; adding 0x20 would turn it into the
  // division sign 0xF7.
  if (cp >= 0xC0 && cp <= 0xDE && cp != 0xD7) return cp + 0x20;
  if (cp >= 0x410 && cp <= 0x42F) return cp + 0x20;
  // These capitals lie 0x50 below their small forms, so 0x401 becomes 0x451.
  if (cp >= 0x400 && cp <= 0x40F) return cp + 0x50;
  return cp;
}

}  // namespace

// Picks the shortest form by range: 0x20AC takes the three-byte branch and gives 0xE2 0x82 0xAC.
void append_utf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf16le_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() / 2);
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  // Halving drops an odd last byte, so p[2 * i + 1] stays in range.
  const std::size_t count = bytes.size() / 2;
  for (std::size_t i = 0; i < count; ++i) {
    // Joining the bytes by hand makes the result independent of the host's byte order and
    // alignment.
    std::uint32_t unit = std::uint32_t(p[2 * i]) | std::uint32_t(p[2 * i + 1]) << 8;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < count) {
      const std::uint32_t low = std::uint32_t(p[2 * i + 2]) | std::uint32_t(p[2 * i + 3]) << 8;
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Each half carries ten bits: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    append_utf8(out, unit);
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    std::uint32_t unit = units[i];
    if (unit >= 0xD800 && unit <= 0xDFFF) {
      // The length test comes before units[i + 1] is read, so a high half at the very end counts
      // as unpaired.
      const bool paired =
          unit <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF;
      if (paired) {
        unit = 0x10000 + ((unit - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
        ++i;
      } else {
        unit = 0xFFFD;
      }
    }
    append_utf8(out, unit);
  }
  return out;
}

std::string to_lower_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len = 0;
    std::uint32_t cp = 0;
    if (b < 0x80) {
      len = 1;
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2;
      cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3;
      cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4;
      cp = b & 0x07;
    }
    // A length of 0 means the byte cannot start a sequence. Such a byte, or a sequence cut off by
    // the end, is copied as it is.
    if (len == 0 || text.size() - i < len) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    bool ok = true;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      // Only the lead byte is consumed, so a valid character right after a broken sequence is
      // still folded.
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    append_utf8(out, fold(cp));
    i += len;
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t len;
    std::uint32_t cp;
    std::uint32_t min;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII.
    if (b >= 0xC2 && b <= 0xDF) {
      len = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      len = 4, cp = b & 0x07, min = 0x10000;
    } else {
      return false;
    }
    if (text.size() - i < len) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past the Unicode range: 0xE0 0x80 0x80 decodes
    // to 0, below the minimum of 0x800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

std::string to_generic_utf8(const std::filesystem::path& path) {
  std::string text = path.native();
  if (!is_valid_utf8(text)) throw Utf8ConversionError("path is not valid utf-8");
  // A byte-wise replace cannot damage longer characters, whose bytes are all 0x80 or above.
  for (char& c : text) {
    if (c == '\\') c = '/';
  }
  return text;
}

std::filesystem::path utf8_to_path(std::string_view text) {
  if (!is_valid_utf8(text)) throw Utf8ConversionError("text is not valid utf-8");
  return std::filesystem::path(std::string(text));
}

}  // namespace tarvelo::core
