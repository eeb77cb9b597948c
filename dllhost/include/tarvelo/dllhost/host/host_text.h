#pragma once
// Texts of the host: UTF-16 inside, as the DLLs and the protocol have them. File names and the
// command line arrive as bytes; a byte that is not part of valid UTF-8 becomes the lone surrogate
// U+DC80 + byte and goes back to that byte, so every file name survives the round trip.

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvelo::dllhost {

std::u16string utf8_to_wide(std::string_view bytes);
std::string wide_to_utf8(std::u16string_view text);

// Plain ASCII text as UTF-16.
std::u16string ascii(std::string_view text);

// Unsigned decimal, as every number of the host's texts.
std::u16string decimal(std::uint32_t value);
// Decimal with a minus sign when negative, for the numbers of trace lines marked signed.
std::u16string signed_decimal(std::int32_t value);
// An exception code: "0x" and eight upper-case hexadecimal digits.
std::u16string code_text(std::uint32_t value);
// Upper-case hexadecimal without leading zeros, no prefix.
std::u16string hex_digits(std::uint32_t value);

}  // namespace tarvelo::dllhost
