#pragma once
// Case folding, encoding and strict conversions between UTF-8 text and native paths.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tarvelo::core {

// Raised by the strict conversions when text is not well formed.
class Utf8ConversionError : public std::range_error {
 public:
  using std::range_error::range_error;
};

// Appends one code point in its one- to four-byte form. Nothing is checked: surrogates come out
// as their own three-byte sequence, which the UTF-16 readers rely on.
void append_utf8(std::string& out, std::uint32_t code_point);

// UTF-16LE units to UTF-8: pairs joined, lone surrogates written as their own sequence; an odd
// last byte is dropped.
std::string utf16le_to_utf8(std::string_view bytes);

// UTF-16 units to UTF-8: pairs joined, every unpaired surrogate replaced by U+FFFD.
std::string utf16_to_utf8(std::u16string_view units);

// The key function of virtual paths: folds ASCII, Latin-1 and Cyrillic capitals; never fails.
std::string to_lower_utf8(std::string_view text);

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool is_valid_utf8(std::string_view text);

// A native path as UTF-8 with every backslash turned into '/'. Throws Utf8ConversionError.
std::string to_generic_utf8(const std::filesystem::path& path);

// UTF-8 text as a native path, separators untouched. Throws Utf8ConversionError.
std::filesystem::path utf8_to_path(std::string_view text);

}  // namespace tarvelo::core
