/*
 * Turns console values into display text and checks or reads typed text, working from the
 * arguments alone and keeping no state.
 */
#include "tarvelo/viewer/panels/console/console_texts.h"

#include "tarvelo/core/utf8.h"

#include <cctype>
#include <cmath>
#include <cstdio>

namespace tarvelo::viewer {

// Id 0 stands for no user. A missing state and an id absent from the list also give an empty text,
// so callers test for empty.
std::string console_user_nick(const std::optional<net::ConsoleState>& state, std::uint32_t user) {
  if (!state || user == 0) return {};
  for (const net::ConsolePlayer& p : state->players)
    if (p.id == user) return core::utf16_to_utf8(p.nickname);
  return {};
}

std::string quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

// A quote would end the text made by quoted() early, and control bytes are refused as well. Bytes
// from 0x80 up pass, so UTF-8 nicks go through.
bool sendable_nick(std::string_view nick) {
  for (const char c : nick) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

std::string console_clock_text(float seconds) {
  // The server's value is not trusted to be finite or in range.
  const double s = std::isfinite(seconds) ? std::floor(static_cast<double>(seconds)) : 0.0;
  const long long day_seconds = 86400;
  long long t = static_cast<long long>(std::fmod(s, static_cast<double>(day_seconds)));
  // fmod keeps the sign of its argument: -1 stays -1 here, becomes 86399 and prints as 23:59:59.
  if (t < 0) t += day_seconds;
  char text[16];
  std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", t / 3600 % 24, t / 60 % 60, t % 60);
  return text;
}

const char* console_kind_label(std::uint16_t kind) {
  switch (kind) {
    case 0:
      return "standing (STATIC)";
    case 1:
      return "a player's";
    case 2:
      return "the server's (TRAFFIC)";
    case 3:
      return "rolling (LOOSE)";
    default:
      return "?";
  }
}

const char* console_status_label(std::uint8_t flags) {
  // Flag 4 outranks the rest, and flag 2 counts only together with flag 1: 3 is playing, 1 is in
  // the menu, 2 is away.
  if (flags & 4) return "dispatcher";
  if (!(flags & 1)) return "away";
  return (flags & 2) ? "playing" : "in the menu";
}

std::uint32_t leading_number(std::string_view text) {
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Stopping here keeps a long run of digits from overflowing the 64-bit value. 4294967296 gives
    // 4294967295, "12a" gives 12, and a text with no leading digit gives 0.
    if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<std::uint32_t>(value);
}

bool consist_filter_passes(std::string_view filter, std::string_view name) {
  if (filter.empty()) return true;
  if (filter.size() > name.size()) return false;
  const auto lower = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  };
  // A match anywhere in the name is enough: "fr" passes "Old Freight". Case is folded one byte at
  // a time.
  return lower(name).find(lower(filter)) != std::string::npos;
}

}  // namespace tarvelo::viewer
