/*
 * Turns request fields into numbers and longer texts into single lines. A number must fill its
 * whole field, and anything else gives no value instead of a partial one.
 */
#include "probe_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tarvelo::tools::dll_probe {

template <typename T>
std::optional<T> read_integer(std::string_view field) {
  T value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars stops at the first character that does not fit, so "12x" is caught by comparing the
  // end.
  if (field.empty() || error != std::errc() || end != field.data() + field.size()) return std::nullopt;
  return value;
}

std::optional<std::int64_t> read_i64(std::string_view field) { return read_integer<std::int64_t>(field); }

std::optional<double> read_number(std::string_view field) {
  double value = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  // from_chars also accepts "inf" and "nan", hence the isfinite test.
  if (field.empty() || error != std::errc() || end != field.data() + field.size() || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::vector<std::string> text_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(one_line(text.substr(0, end)));
    // A final newline adds no empty line: "a\nb\n" gives two entries.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace tarvelo::tools::dll_probe
