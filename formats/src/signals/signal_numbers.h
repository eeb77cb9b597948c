#pragma once
// Locale-independent, saturating number reading for signal content.

#include <cfloat>
#include <charconv>
#include <string_view>

namespace tarvelo::formats::signal_numbers {

// The longest prefix that forms a decimal floating-point number ("1.5.2" is 1.5); 0 when none.
// Values beyond the float range saturate at its largest finite value.
inline float leading_float(std::string_view text) {
  double value = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow or underflow: tell them apart by the rough decimal magnitude of the prefix.
    long magnitude = 0;
    bool seen_digit = false, after_point = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '.') {
        after_point = true;
      } else if (c >= '0' && c <= '9') {
        if (c != '0') seen_digit = true;
        if (!after_point && seen_digit) ++magnitude;
        if (after_point && !seen_digit) --magnitude;
      } else {
        break;
      }
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
      const bool negative = i + 1 < text.size() && text[i + 1] == '-';
      magnitude += negative ? -100000 : 100000;
    }
    if (magnitude <= 0) return 0.0f;
    return (!text.empty() && text[0] == '-') ? -FLT_MAX : FLT_MAX;
  }
  if (res.ec != std::errc{}) return 0.0f;
  if (value > FLT_MAX) return FLT_MAX;
  if (value < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(value);
}

}  // namespace tarvelo::formats::signal_numbers
