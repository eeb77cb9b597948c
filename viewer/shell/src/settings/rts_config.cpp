/*
 * Finds config.ini under a content folder, reduces its text to lower-case single bytes and picks
 * numbers out of it by key. The two lookups differ: config_value wants an "=" and a positive
 * number, while config_number takes any finite number and also a blank in place of the "=". The
 * view distances and the view scale build on the first lookup and use fixed values when a key
 * yields nothing.
 */
#include "tarvelo/viewer/shell/settings/rts_config.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numbers>

#include "tarvelo/core/installation.h"
#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::viewer {
namespace {

std::optional<std::string> read_whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Changes A to Z only, so other bytes pass through whatever the locale is.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

std::string lowered_text(std::string_view text) {
  std::string out;
  // The bytes FF FE mark little-endian UTF-16. Keeping the first byte of each pair after the mark
  // turns such text into plain bytes, in which ASCII keys and digits come through whole; other
  // characters may be altered.
  const bool utf16 = text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xFF &&
                     static_cast<unsigned char>(text[1]) == 0xFE;
  if (utf16) {
    out.reserve(text.size() / 2);
    for (size_t i = 2; i < text.size(); i += 2) out.push_back(lower(text[i]));
  } else {
    out.reserve(text.size());
    for (char c : text) out.push_back(lower(c));
  }
  return out;
}

// The first number after "key =" at a line start: positive, or with `zero_counts` 0 too.
std::optional<float> first_value(const std::string& hay, std::string_view key, bool zero_counts) {
  // An empty key would match at every position of the text.
  if (key.empty()) return std::nullopt;
  std::string wanted;
  for (char c : key) wanted.push_back(lower(c));
  for (size_t at = hay.find(wanted); at != std::string::npos; at = hay.find(wanted, at + 1)) {
    // A space before the key is accepted as well as a line break, so indented keys are found.
    // Searching "fov" passes over "myfov = 50".
    if (at > 0 && hay[at - 1] != '\n' && hay[at - 1] != '\r' && hay[at - 1] != ' ') continue;
    size_t i = at + wanted.size();
    while (i < hay.size() && hay[i] == ' ') ++i;
    // Also rejects a longer key that merely begins with the wanted one, such as "fovscale = 2" for
    // "fov".
    if (i >= hay.size() || hay[i] != '=') continue;
    // Read as every content number is, whatever the process's locale; a value beyond a float's
    // range or no finite number counts as none.
    size_t used = 0;
    const double value = formats::c_strtod(std::string_view(hay).substr(i + 1), &used);
    if (used == 0 || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) continue;
    // A refused value does not end the search: without zero_counts, "fov = 0" followed by "fov =
    // 60" gives 60.
    if (value > 0 || (zero_counts && value == 0)) return static_cast<float>(value);
  }
  return std::nullopt;
}

}  // namespace

// The file in the RTS folder takes precedence, and one directly in content_root is tried when the
// first is missing or cannot be opened. An empty file still ends the search, so an empty result
// does not tell it from no file at all.
std::string read_rts_config(const std::filesystem::path& content_root) {
  if (content_root.empty()) return {};
  if (const auto rts = core::find_child_nocase(content_root, "RTS")) {
    if (const auto file = core::find_child_nocase(*rts, "config.ini")) {
      if (auto text = read_whole(*file)) return *text;
    }
  }
  if (const auto file = core::find_child_nocase(content_root, "config.ini")) {
    if (auto text = read_whole(*file)) return *text;
  }
  return {};
}

std::optional<float> config_value(std::string_view text, std::string_view key) {
  return first_value(lowered_text(text), key, false);
}

// Goes row by row, so the key must come first in its row after blanks. Zero and negative numbers
// count: "key = -2" and "key -2" both give -2. A row without a usable number is passed over and
// the next one tried.
std::optional<float> config_number(std::string_view text, std::string_view key) {
  if (key.empty()) return std::nullopt;
  const std::string hay = lowered_text(text);
  std::string wanted;
  for (char c : key) wanted.push_back(lower(c));
  std::size_t line = 0;
  while (line < hay.size()) {
    // Either character ends a row, so a "\r\n" pair produces an extra empty row, which cannot
    // match.
    std::size_t end = hay.find_first_of("\r\n", line);
    if (end == std::string::npos) end = hay.size();
    std::string_view row = std::string_view(hay).substr(line, end - line);
    while (!row.empty() && (row.front() == ' ' || row.front() == '\t')) row.remove_prefix(1);
    // Asking for more than the key itself makes rest non-empty, which front() below requires.
    if (row.substr(0, wanted.size()) == wanted && row.size() > wanted.size()) {
      std::string_view rest = row.substr(wanted.size());
      const char next = rest.front();
      if (next == ' ' || next == '\t' || next == '=') {
        while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
        if (!rest.empty() && rest.front() == '=') rest.remove_prefix(1);
        std::size_t used = 0;
        const double value = formats::c_strtod(rest, &used);
        if (used > 0 && std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max())
          return static_cast<float>(value);
      }
    }
    line = end + 1;
  }
  return std::nullopt;
}

std::optional<float> rts_config_fov(const std::filesystem::path& content_root) {
  return config_value(read_rts_config(content_root), "fov");
}

// Lowers the text once for both lookups. Since only positive numbers count, "viewdistance = 0"
// gives 1000 just as a missing key does.
RtsViewDistances rts_view_distances(std::string_view config) {
  const std::string lowered = lowered_text(config);
  RtsViewDistances out;
  out.view = first_value(lowered, "viewdistance", false).value_or(1000.0f);
  out.max_light = first_value(lowered, "maxlightdistance", false).value_or(0.0f);
  return out;
}

// Compares two focal lengths in pixels, each being height / (2 * tan(fov / 2)). With equal
// heights, an RTS field of 45 degrees and an own field of 60, the result is 0.577 / 0.414, about
// 1.39. Input that allows no such ratio gives 1.
float rts_view_scale(std::string_view config, float viewport_height, float fov_radians) {
  // Written as negated comparisons so that NaN is turned away too.
  if (!(viewport_height > 0.0f) || !(fov_radians > 0.0f)) return 1.0f;
  const float rts_fov = config_value(config, "fov").value_or(45.0f) * std::numbers::pi_v<float> / 180.0f;
  float reference = viewport_height;
  // A windowed RTS draws at its window height; for this key a 0 counts as set.
  const std::optional<float> fullscreen = first_value(lowered_text(config), "fullscreen", true);
  const bool windowed = fullscreen && *fullscreen == 0.0f;
  // Unless windowed, both heights are the viewport's and cancel out. A windowed height of 768
  // against a viewport of 1536 with equal fields gives 0.5.
  if (windowed) reference = config_value(config, "windowheight").value_or(768.0f);
  if (!(rts_fov > 0.0f) || !(reference > 0.0f)) return 1.0f;
  const float own = viewport_height / (2.0f * std::tan(fov_radians / 2.0f));
  // A field wider than half a turn makes the tangent negative, and the scale would change sign.
  if (!(own > 0.0f)) return 1.0f;
  return (reference / (2.0f * std::tan(rts_fov / 2.0f))) / own;
}

}  // namespace tarvelo::viewer
