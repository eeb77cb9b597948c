/*
 * Reads season, weather and time of day from text and gives nothing back for text that does not
 * fit. Season and weather share one lookup, while the time is split at its colons and checked
 * field by field.
 */
#include "tarvelo/server/option_texts.h"

#include <string>
#include <vector>

#include "tarvelo/core/utf8.h"

namespace tarvelo::server {
namespace {

// Takes a name in any letter case or its place in the list, so "Autumn" and "2" both give season
// 2.
std::optional<std::uint8_t> pick(std::string_view text, std::initializer_list<const char*> names) {
  const std::string lower = core::to_lower_utf8(text);
  std::uint8_t i = 0;
  for (const char* name : names) {
    if (lower == std::to_string(i) || lower == name) return i;
    ++i;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> digits(std::string_view field) {
  if (field.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : field) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + std::uint64_t(c - '0');
    // Checked after each digit, so v stays far below the 64-bit limit however long the field is.
    if (v > 4294967295u) return std::nullopt;
  }
  return v;
}

}  // namespace

std::optional<std::uint8_t> parse_season(std::string_view text) {
  return pick(text, {"spring", "summer", "autumn", "winter"});
}

std::optional<std::uint8_t> parse_weather(std::string_view text) {
  return pick(text, {"clear", "snow", "rain"});
}

// Hours and minutes are required, seconds are optional: "6:30" gives 6 * 3600 + 30 * 60 = 23400.
// An empty field, as in "12:", is refused by digits.
std::optional<double> parse_time_of_day(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t colon = text.find(':', start);
    fields.push_back(text.substr(start, colon == std::string_view::npos ? colon : colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  // More than three fields is refused rather than cut.
  if (fields.size() < 2 || fields.size() > 3) return std::nullopt;
  std::uint64_t v[3] = {0, 0, 0};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto d = digits(fields[i]);
    if (!d) return std::nullopt;
    v[i] = *d;
  }
  if (v[0] > 23 || v[1] > 59 || v[2] > 59) return std::nullopt;
  return double(v[0] * 3600 + v[1] * 60 + v[2]);
}

}  // namespace tarvelo::server
