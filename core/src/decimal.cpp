/*
 * Reads a whole number from the front of a text, after optional white space and one sign, and
 * ignores what follows the digits: " -12 km" gives -12, "km" gives nothing.
 */
#include "tarvelo/core/decimal.h"

namespace tarvelo::core {

std::optional<std::int32_t> parse_leading_int32(std::string_view text) {
  auto space = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
  };
  std::size_t i = 0;
  while (i < text.size() && space(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  std::int64_t n = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    n = n * 10 + (text[i] - '0');
    if (n > 2147483648LL) return std::nullopt;  // stops long digit runs from overflowing
  }
  if (negative) n = -n;
  // The loop lets 2147483648 through because -2147483648 is valid; without a minus sign it is
  // refused here.
  if (n > 2147483647LL) return std::nullopt;
  return static_cast<std::int32_t>(n);
}

}  // namespace tarvelo::core
