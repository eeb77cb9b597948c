#pragma once
// Case folding and conversion of signal type, shape and script names.

#include <string>
#include <string_view>

namespace tarvelo::formats {

// Folds ASCII capitals and the Cyrillic capitals U+0400..U+042F of UTF-8 text; every other
// byte is kept. Every lookup of a signal type or a compiled script by name goes through it.
std::string lower_signal_name(std::string_view name);

// A SCRIPT name of an 8-bit script file, as Windows-1251 bytes, to UTF-8: ASCII kept,
// 0xC0..0xFF to А..я, 0xA8 Ё, 0xB8 ё, any other byte 0x80..0xBF to U+FFFD.
std::string signal_script_name_to_utf8(std::string_view bytes);

}  // namespace tarvelo::formats
