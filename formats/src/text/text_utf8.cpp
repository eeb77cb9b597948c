#include "tarvelo/formats/text/text_blocks.h"

#include "tarvelo/core/ascii.h"
#include "tarvelo/core/utf8.h"

namespace tarvelo::formats {

std::optional<std::string> read_text_utf8(std::string_view bytes, std::string* error) {
  if (bytes.size() < 2 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
      static_cast<unsigned char>(bytes[1]) != 0xFE)
    return std::string(bytes);
  if (bytes.size() % 2 != 0) {
    if (error) *error = "UTF-16LE file has an odd byte count.";
    return std::nullopt;
  }
  // Lone surrogates pass through as their own three-byte form: content relies on getting
  // every unit back, and no text reader validates them.
  return core::utf16le_to_utf8(bytes.substr(2));
}

std::string lower_copy(std::string_view text) { return core::to_lower_ascii(std::string(text)); }

}  // namespace tarvelo::formats
