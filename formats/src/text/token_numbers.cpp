/*
 * Turns whole tokens, or their leading part, into numbers, with different answers to bad input.
 * The parsers that return an optional refuse a token that is not used up entirely, while the
 * others fall back to zero, a limit or a wrapped value. Doubles go through c_strtod, whose used
 * count decides whether the whole token was a number. Swapping one parser for another therefore
 * changes what malformed or oversized text yields.
 */
#include "tarvelo/formats/text/token_numbers.h"

#include "tarvelo/formats/text/text_numbers.h"

#include "c_locale.h"

#include <stdlib.h>

#include <cmath>
#include <string>

namespace tarvelo::formats {
namespace {

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  // Larger than any letter's value, so a non-digit ends a scan through the same `d >= base` test
  // as a digit too big for the base.
  return 99;
}

}  // namespace

std::optional<int32_t> parse_int32(std::string_view text) {
  bool negative = false;
  size_t i = 0;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    i = 1;
  }
  if (i >= text.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // 2147483648 is let through because it is valid after a minus sign; the check after the
    // negation refuses it without one. Leaving early also keeps long digit runs from overflowing
    // int64.
    if (value > 2147483648LL) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<uint32_t> parse_uint32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<uint32_t>(value);
}

std::optional<double> parse_whole_double(std::string_view text) {
  size_t used = 0;
  const double value = c_strtod(text, &used);
  // `1.5x` uses 3 of 4 bytes and is refused. Empty text uses 0 of 0, so it gives 0.0 and not an
  // empty optional.
  if (used != text.size()) return std::nullopt;
  return value;
}

double whole_double_or_zero(std::string_view text) { return parse_whole_double(text).value_or(0.0); }

int32_t truncate_low32(double value) {
  if (!std::isfinite(value)) return 0;
  // Reduces modulo 2^32 first, since casting an out-of-range double is undefined. 4294967297.0
  // gives 1. fmod keeps the sign, so -1.0 is lifted to 4294967295 and ends as -1.
  double low = std::fmod(std::trunc(value), 4294967296.0);
  if (low < 0) low += 4294967296.0;
  return static_cast<int32_t>(static_cast<uint32_t>(low));
}

uint32_t parse_hex_u32_whole(std::string_view text) {
  if (text.empty() || text.size() > 64) return 0;
  uint64_t value = 0;
  for (const char c : text) {
    // Must come before digit_value, which also accepts g to z. One bad character, such as the x of
    // a prefix, makes the whole result 0.
    if (!is_hex_digit(c)) return 0;
    value = value * 16 + static_cast<uint64_t>(digit_value(c));
    if (value > UINT32_MAX) return 0;
  }
  return static_cast<uint32_t>(value);
}

uint32_t parse_leading_u32(std::string_view text, int base) {
  const std::string copy(text);
  const unsigned long long value = strtoull_l(copy.c_str(), nullptr, base, c_locale());
  // strtoull negates in 64 bits, so `-2` arrives as a huge value and gives UINT32_MAX here, where
  // parse_leading_u32_wrapping gives 4294967294.
  if (value > UINT32_MAX) return UINT32_MAX;
  return static_cast<uint32_t>(value);
}

uint32_t parse_leading_u32_wrapping(std::string_view text, int base) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    negative = text[i] == '-';
    ++i;
  }
  if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      digit_value(text[i + 2]) < 16) {
    i += 2;
  }
  uint64_t value = 0;
  bool overflow = false;
  for (; i < text.size(); ++i) {
    const int d = digit_value(text[i]);
    if (d >= base) break;
    // The flag is never cleared, so later digits cannot bring an oversized value back into range;
    // they are only skipped.
    if (!overflow) {
      value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
      if (value > UINT32_MAX) overflow = true;
    }
  }
  // Overflow wins over the sign: `-4294967296` gives UINT32_MAX, not a wrapped negation.
  if (overflow) return UINT32_MAX;
  const uint32_t v = static_cast<uint32_t>(value);
  return negative ? static_cast<uint32_t>(0u - v) : v;
}

bool equals_ascii_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only ASCII letters fold; other bytes, those of UTF-8 sequences included, must match exactly.
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

}  // namespace tarvelo::formats
