/*
 * Turns Windows-1251 text into UTF-8, leaving UTF-16 input to the general text reader. The byte
 * order mark FF FE decides which of the two conversions supplies the result.
 */
#include "tarvelo/formats/sound/esd_text.h"

#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/text/text_blocks.h"

#include <cstdint>

namespace tarvelo::formats {
namespace {

// Windows-1251 bytes 0x80..0xBF; 0xC0..0xFF are U+0410..U+044F in order.
constexpr std::uint16_t high_half[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  //
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  //
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  //
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  //
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  //
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  //
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  //
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};

}  // namespace

// ASCII bytes pass unchanged, 0x80 to 0xBF go through the table, and the rest are a fixed offset:
// 0xE0 gives 0x0410 + 0x20, U+0430.
std::string cp1251_to_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out.push_back(ch);
      continue;
    }
    core::append_utf8(out, b < 0xC0 ? high_half[b - 0x80] : 0x0410u + (b - 0xC0u));
  }
  return out;
}

std::optional<std::string> read_text_cp1251(std::string_view bytes, std::string* error) {
  std::optional<std::string> text = read_text_utf8(bytes, error);
  // A failure of the general reader is final, even for input that would then have been decoded as
  // Windows-1251.
  if (!text) return std::nullopt;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE)
    return text;
  // Decodes the original bytes, not the text read above, which was taken under another encoding.
  return cp1251_to_utf8(bytes);
}

}  // namespace tarvelo::formats
