/*
 * Turns the text of settings into values and back: numbers with a fallback, lists split at
 * semicolons, words for the menu's choices, and UTF-8 for paths and fixed edit buffers. The
 * functions keep no state of their own, and bad input leads to a fallback or a default word rather
 * than an error.
 */
#include "tarvelo/game/menu_settings.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::game {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The text from its first non-blank, without a leading '+' (from_chars takes only '-').
std::string_view number_start(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (is_blank(text[i]) || text[i] == '\r' || text[i] == '\n')) ++i;
  text.remove_prefix(i);
  // "+5" becomes "5", but "+-5" keeps its plus, so from_chars refuses it and the fallback is used
  // instead of -5.
  if (!text.empty() && text.front() == '+' && (text.size() < 2 || text[1] != '-')) text.remove_prefix(1);
  return text;
}

}  // namespace

// Only "en" selects language 1; a missing or unknown value gives 0.
void apply_language_setting() { viewer::set_language(viewer::read_setting("language") == "en" ? 1 : 0); }

// Reads the leading number and ignores what follows: "60 fps" gives 60. Text without a number, or
// one too large for 32 bits, gives the fallback.
std::int32_t parse_int_setting(std::string_view text, std::int32_t fallback) {
  text = number_start(text);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc{} ? value : fallback;
}

float parse_float_setting(std::string_view text, float fallback) {
  text = number_start(text);
  float value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "inf" and "nan", so these are turned away here.
  return error == std::errc{} && std::isfinite(value) ? value : fallback;
}

std::int32_t read_int_setting(std::string_view key, std::int32_t fallback) {
  const auto text = viewer::read_setting(key);
  return text ? parse_int_setting(*text, fallback) : fallback;
}

float read_float_setting(std::string_view key, float fallback) {
  const auto text = viewer::read_setting(key);
  return text ? parse_float_setting(*text, fallback) : fallback;
}

// Takes off spaces and tabs alone; line ends stay, unlike in number_start().
std::string trim_blanks(std::string_view text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// Empty parts are dropped: " a ;; b" gives "a" and "b". An item that itself holds a semicolon
// cannot survive being read back.
std::vector<std::string> split_list(std::string_view text) {
  std::vector<std::string> out;
  while (true) {
    const std::size_t cut = text.find(';');
    std::string part = trim_blanks(text.substr(0, cut));
    if (!part.empty()) out.push_back(std::move(part));
    if (cut == std::string_view::npos) break;
    text.remove_prefix(cut + 1);
  }
  return out;
}

// The detour over u8string tells the path that the bytes are UTF-8, whatever the platform's narrow
// encoding is. path_utf8() goes the other way.
std::filesystem::path utf8_to_wide(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

std::string path_utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Fills the whole buffer, so no rest of an older text stays behind the new one. The text must not
// lie in the same buffer, which is cleared before the copy.
void copy_to_buffer(std::span<char> buffer, std::string_view text) {
  if (buffer.empty()) return;
  // One byte is kept for the closing null. A buffer of 4 and "ab" plus a two-byte character start
  // with n = 3; text[3] is a continuation byte, so n falls to 2 and "ab" is stored.
  std::size_t n = std::min(text.size(), buffer.size() - 1);
  // Never half a character: back off to the start of the one that was cut.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  std::memset(buffer.data(), 0, buffer.size());
  std::memcpy(buffer.data(), text.data(), n);
}

// The view ends at the first null, or at the buffer's end if there is none. It points into the
// buffer and changes with it.
std::string_view buffer_text(std::span<const char> buffer) {
  const void* end = std::memchr(buffer.data(), 0, buffer.size());
  return {buffer.data(),
          end ? static_cast<std::size_t>(static_cast<const char*>(end) - buffer.data()) : buffer.size()};
}

const char* tab_word(std::int32_t tab) {
  static const char* const words[] = {"single", "network", "settings", "graphics", "info"};
  return tab >= 0 && tab < 5 ? words[tab] : "single";
}

// The reverse of tab_word(), but an unknown word gives -1, so a caller can tell it from "single".
std::int32_t tab_of_word(std::string_view word) {
  for (std::int32_t i = 0; i < 5; ++i)
    if (word == tab_word(i)) return i;
  return -1;
}

const char* season_word(std::int32_t season) {
  static const char* const words[] = {"spring", "summer", "autumn", "winter"};
  // Out of range falls back to index 1, "summer", not to the first word as for weather and spawn.
  return words[season >= 0 && season < 4 ? season : 1];
}

const char* weather_word(std::int32_t weather) {
  static const char* const words[] = {"clear", "snow", "rain"};
  return words[weather >= 0 && weather < 3 ? weather : 0];
}

const char* spawn_word(std::int32_t spawn) {
  static const char* const words[] = {"cab", "car", "above", "none"};
  return words[spawn >= 0 && spawn < 4 ? spawn : 0];
}

}  // namespace tarvelo::game
