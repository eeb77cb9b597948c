/*
 * Parses version texts such as "v1.2.3" and tells whether a release tag is newer than the running
 * version. A text that does not parse makes the answer false rather than an error.
 */
#include "tarvelo/update/version.h"

#include <limits>

namespace tarvelo::update {

namespace {

// An optional "-" and decimal digits that fit 32 bits.
std::optional<std::int32_t> read_number(std::string_view text, std::size_t& pos) {
  std::size_t i = pos;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  const std::size_t first = i;
  std::int64_t value = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    value = value * 10 + (text[i] - '0');
    // Tested after each digit, so the 64-bit value cannot overflow: 2147483648 is refused,
    // -2147483648 fits.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + (negative ? 1 : 0))
      return std::nullopt;
    ++i;
  }
  if (i == first) return std::nullopt;
  // The caller's position moves only on success.
  pos = i;
  return static_cast<std::int32_t>(negative ? -value : value);
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
  std::size_t pos = 0;
  if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) pos = 1;
  Version v;
  const auto major = read_number(text, pos);
  if (!major || pos >= text.size() || text[pos] != '.') return std::nullopt;
  ++pos;
  const auto minor = read_number(text, pos);
  if (!minor) return std::nullopt;
  v.major = *major;
  v.minor = *minor;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    // The patch is optional and what follows it is ignored: "1.2.3-rc1" reads as 1.2.3, "1.2.x" as
    // 1.2 with the default patch.
    if (const auto patch = read_number(text, pos)) v.patch = *patch;
  }
  return v;
}

bool is_newer(std::string_view release_tag, std::string_view current) {
  const auto release = parse_version(release_tag);
  const auto ours = parse_version(current);
  return release && ours && *release > *ours;
}

}  // namespace tarvelo::update
