/*
 * Brings text to UTF-8 by decoding input marked with the bytes FF FE as UTF-16LE and copying
 * anything else unchanged, and lowers ASCII letters.
 */
#include "tarvelo/formats/text_blocks.h"

#include "tarvelo/core/utf8.h"

#include <cstdint>

namespace tarvelo::formats {
namespace {

std::uint32_t unit_at(std::string_view bytes, std::size_t offset) {
  // The caller must make sure that offset + 1 is in range. The unsigned char casts stop bytes from
  // 0x80 up from being sign-extended over the other half.
  return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset])) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[offset + 1])) << 8);
}

}  // namespace

std::optional<std::string> read_text_utf8(std::string_view bytes, std::string* error) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE)
    return std::string(bytes);
  if (bytes.size() % 2 != 0) {
    if (error) *error = "UTF-16LE file has an odd byte count.";
    return std::nullopt;
  }
  std::string out;
  out.reserve(bytes.size() / 2);
  std::size_t i = 2;
  // The length is even and i moves by 2 or 4, so a whole unit remains on each pass.
  while (i < bytes.size()) {
    std::uint32_t unit = unit_at(bytes, i);
    // Lone surrogates pass through as their own three-byte form: content relies on getting
    // every unit back, and no text reader validates them.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 4 <= bytes.size()) {
      std::uint32_t low = unit_at(bytes, i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The units D83D DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        core::append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 4;
        continue;
      }
    }
    core::append_utf8(out, unit);
    i += 2;
  }
  return out;
}

std::string lower_copy(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace tarvelo::formats
