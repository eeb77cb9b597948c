/*
 * Reads decimal and hexadecimal numbers from the front of text views and narrows doubles to
 * smaller types. c_strtod tries from_chars first and falls back to strtod_l on a terminated copy.
 * c_strtol64 is the signed decimal scanner behind both 32-bit decimal readers, which clamp or wrap
 * its result. The optional `used` count lets a caller tell text without a number, which gives zero
 * and a count of zero, from a real zero.
 */
#include "tarvelo/formats/text/text_numbers.h"

#include "c_locale.h"
#include "tarvelo/formats/text/text_scan.h"

#include <stdlib.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace tarvelo::formats {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Only the characters of a plain decimal number, starting as one does.
bool plain_decimal(std::string_view text) {
  // A leading '+' is turned away because from_chars does not accept one, while strtod does. The
  // loop below also turns away hex floats, inf and nan, so those go to strtod too.
  if (text.empty() || !(is_digit(text[0]) || text[0] == '-' || text[0] == '.')) return false;
  for (const char c : text)
    if (!is_digit(c) && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return false;
  return true;
}

}  // namespace

double c_strtod(std::string_view text, std::size_t* used) {
  // Route text is mostly plain decimals: from_chars reads them with strtod's rounding, and when
  // it takes the whole token strtod would have taken the same bytes. The rest goes to strtod.
  if (plain_decimal(text)) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A partial match falls through: `1-2` passes plain_decimal, but from_chars stops after one
    // byte. So does an out-of-range value, whose result is then left to strtod_l.
    if (error == std::errc{} && end == text.data() + text.size()) {
      if (used) *used = text.size();
      return value;
    }
  }
  // strtod needs a terminated string; a copy also stops it at an embedded zero byte, as it would.
  char small[64];
  std::string large;
  const char* begin = small;
  // Up to 63 bytes fit beside the terminator, which spares usual tokens a heap allocation.
  if (text.size() < sizeof small) {
    if (!text.empty()) std::memcpy(small, text.data(), text.size());  // an empty view may hold no pointer
    small[text.size()] = '\0';
  } else {
    large.assign(text);
    begin = large.c_str();
  }
  char* end = nullptr;
  double value = strtod_l(begin, &end, c_locale());
  // Leading white space counts as used once a number follows it. When nothing converts, strtod_l
  // leaves end at begin and n is 0.
  std::size_t n = static_cast<std::size_t>(end - begin);
  if (used) *used = n;
  return n == 0 ? 0.0 : value;
}

std::int64_t c_strtol64(std::string_view text, std::size_t* used) {
  std::size_t i = 0;
  while (i < text.size() && is_c_space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::size_t digits_begin = i;
  // Accumulate the magnitude as unsigned with saturation at 2^63.
  constexpr std::uint64_t cap = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1;
  std::uint64_t magnitude = 0;
  while (i < text.size() && is_digit(text[i])) {
    std::uint64_t d = static_cast<std::uint64_t>(text[i] - '0');
    // Tests for magnitude * 10 + d > cap without forming the product, which could wrap. Once at
    // cap the test holds for any further digit, so the value sticks while i still moves past the
    // whole digit run.
    if (magnitude > (cap - d) / 10)
      magnitude = cap;
    else
      magnitude = magnitude * 10 + d;
    ++i;
  }
  // White space or a sign without digits is not a number, so the bytes already skipped are not
  // reported as used.
  if (i == digits_begin) {
    if (used) *used = 0;
    return 0;
  }
  if (used) *used = i;
  if (negative) {
    // 2^63 has no positive int64 form, so the minimum is returned directly instead of negating a
    // cast.
    if (magnitude >= cap) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
  }
  if (magnitude >= cap) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>(magnitude);
}

std::int32_t c_strtol32(std::string_view text) {
  std::int64_t v = c_strtol64(text);
  if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::uint32_t c_strtoul32(std::string_view text) {
  std::int64_t v = c_strtol64(text);
  constexpr std::int64_t max32 = std::numeric_limits<std::uint32_t>::max();
  // The magnitude is range-checked first and a negative value is then taken modulo 2^32, as below:
  // `-1` gives 4294967296 - 1 = 4294967295, while `-4294967296` is out of range and gives the
  // maximum.
  if (v > max32 || v < -max32) return std::numeric_limits<std::uint32_t>::max();
  if (v < 0) return static_cast<std::uint32_t>(static_cast<std::uint64_t>(max32 + 1 + v));
  return static_cast<std::uint32_t>(v);
}

std::int32_t saturate_to_i32(double value) {
  // Casting NaN or an out-of-range double to an integer is undefined, so those cases are settled
  // before the cast. Values in range lose their fraction: -2.9 gives -2.
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

std::uint32_t saturate_to_u32(double value) {
  if (std::isnan(value) || value <= 0.0) return 0;
  if (value >= 4294967295.0) return std::numeric_limits<std::uint32_t>::max();
  return static_cast<std::uint32_t>(value);
}

std::uint8_t low_byte_of(double value) {
  // The mask keeps the low eight bits of the two's complement form, so an integer of 256 gives 0
  // and -1 gives 255.
  return static_cast<std::uint8_t>(static_cast<std::uint64_t>(saturate_to_i64(value)) & 0xFFu);
}

float narrow_to_float(double value) {
  // Infinities and NaN pass through; only finite values too large for a float are pulled back to
  // its largest finite value.
  if (std::isnan(value) || std::isinf(value)) return static_cast<float>(value);
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

std::uint32_t parse_hex_u32(std::string_view text) {
  std::size_t i = 0;
  // The prefix is skipped only before a real hex digit. For `0x` alone the loop reads the 0, stops
  // at the x and returns 0.
  if (text.size() >= 3 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && hex_digit(text[2]) >= 0)
    i = 2;
  std::uint64_t v = 0;
  while (i < text.size()) {
    int d = hex_digit(text[i]);
    if (d < 0) break;
    v = v * 16 + static_cast<std::uint64_t>(d);
    // Checked after each digit, so v is below 2^32 before the next multiplication and cannot wrap.
    if (v > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    ++i;
  }
  return static_cast<std::uint32_t>(v);
}

}  // namespace tarvelo::formats
