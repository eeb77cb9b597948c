#pragma once
// Whole-token and prefix conversions for single tokens of route text files, on top of the
// C-locale helpers of text_numbers.h. None overflows: out-of-range values saturate or are
// refused, as each function says.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvelo::formats {

// An optional '-' then one or more decimal digits, nothing else, within the signed 32-bit range.
std::optional<int32_t> parse_int32(std::string_view text);
// One or more decimal digits, nothing else, at most 4294967295.
std::optional<uint32_t> parse_uint32(std::string_view text);

// The C "string to double" conversion (in the "C" locale) when it uses up the whole token; an
// empty token converts nothing, ends at once and so reads as 0.
std::optional<double> parse_whole_double(std::string_view text);
// parse_whole_double, or 0 when the token is not a whole number.
double whole_double_or_zero(std::string_view text);

// A double truncated toward zero, keeping its low 32 bits as a signed value (NaN and infinities
// give 0).
int32_t truncate_low32(double value);

// Every character a hexadecimal digit and the value within 32 bits; otherwise (and for an empty
// token) 0.
uint32_t parse_hex_u32_whole(std::string_view text);

// The C "string to unsigned" conversion in the given base (10 or 16): the digits at the token's
// start, 0 when there are none; a value beyond 32 bits saturates to 4294967295.
uint32_t parse_leading_u32(std::string_view text, int base);

// The unsigned number at the token's start, 0 when it does not begin with one; decimal or
// hexadecimal (optionally with 0x); a leading '-' negates the value modulo 2^32 and a value
// beyond 32 bits gives 4294967295.
uint32_t parse_leading_u32_wrapping(std::string_view text, int base);

// ASCII-only case-insensitive comparison of two whole texts.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace tarvelo::formats
