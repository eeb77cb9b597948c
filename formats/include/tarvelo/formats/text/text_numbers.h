#pragma once
// Locale-independent, saturating number helpers for values read from content files.
// Content is untrusted: every conversion here is defined for every input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvelo::formats {

// strtod in the "C" locale over a view (no terminating zero needed). `used` receives the number
// of bytes the conversion consumed (0 when nothing converted, the result then being 0). Leading
// white space, signs, exponents, hexadecimal floats, inf and nan are accepted as strtod does;
// a value out of range gives +-inf or 0 like strtod.
double c_strtod(std::string_view text, std::size_t* used = nullptr);

// strtol / strtoul in base 10 with C-locale white space, as a 64-bit value before narrowing.
// `used` receives the consumed byte count (0 when no digits).
std::int64_t c_strtol64(std::string_view text, std::size_t* used = nullptr);

// strtol narrowed to 32 bits, saturating at the limits.
std::int32_t c_strtol32(std::string_view text);

// strtoul of 32 bits: a negative value wraps as the 32-bit standard conversion does
// ("-1" is 4294967295); a magnitude beyond 32 bits saturates at 4294967295.
std::uint32_t c_strtoul32(std::string_view text);

// Double to integer, truncating toward zero, saturating at the limits; NaN gives 0.
std::int32_t saturate_to_i32(double value);
std::uint32_t saturate_to_u32(double value);

// Inline: the signal scripts and the signal step read every head's mode and state through it.
inline std::int64_t saturate_to_i64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  if (value >= 9223372036854775808.0) return INT64_MAX;
  if (value <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(value);
}

// The low 8 bits of the value truncated to an integer (saturating first; NaN gives 0).
std::uint8_t low_byte_of(double value);

// Double to float without undefined behaviour: finite values beyond float's range become
// +-FLT_MAX, infinities and NaN are kept.
float narrow_to_float(double value);

// Hexadecimal 32-bit number at the start of the text (no prefix, no sign); 0 when the text does
// not begin with a hexadecimal digit; more digits than fit keep the low 32 bits' worth saturated.
std::uint32_t parse_hex_u32(std::string_view text);

}  // namespace tarvelo::formats
