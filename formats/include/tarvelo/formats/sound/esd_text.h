#pragma once
// The 8-bit text rule of the ESD blocks and repaints: UTF-16LE when marked, else Windows-1251.

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::formats {

// A file with the FF FE mark is converted from UTF-16LE (read_text_utf8); any other file is taken
// as Windows-1251, also when it happens to be UTF-8. On failure nothing, and the message in *error.
std::optional<std::string> read_text_cp1251(std::string_view bytes, std::string* error);

// Windows-1251 to UTF-8. The unassigned byte 0x98 becomes U+0098.
std::string cp1251_to_utf8(std::string_view bytes);

}  // namespace tarvelo::formats
