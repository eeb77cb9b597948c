// The comment pass and the enumerated names: both overwrite characters with blanks so that
// positions in the file's text never move.

#include <algorithm>
#include <array>
#include <string_view>

#include "tarvelo/formats/signals/signal_script_compiler.h"

namespace tarvelo::formats {

void unhide_rts_comments(std::string& text) {
  const std::size_t n = text.size();
  if (n < 3) return;  // no position satisfies pos < n - 2

  // Block comments first. "/*RTS#" opens a comment whose contents stay as code.
  bool in_comment = false;
  bool rts = false;
  for (std::size_t pos = 1; pos < n - 2;) {
    if (!in_comment) {
      if (text[pos] == '/' && text[pos + 1] == '*') {
        text[pos + 1] = ' ';
        if (n - pos >= 6 && text.compare(pos + 2, 4, "RTS#") == 0) {
          text[pos] = ' ';
          for (std::size_t k = pos + 2; k < pos + 6; ++k) text[k] = ' ';
          rts = true;
          pos += 6;
        } else {
          text[pos] = ' ';
          rts = false;
          pos += 2;
        }
        in_comment = true;
        continue;
      }
      ++pos;
      continue;
    }
    if (text[pos] == '*' && text[pos + 1] == '/') {
      text[pos] = ' ';
      text[pos + 1] = ' ';
      in_comment = false;
      pos += 2;
      continue;
    }
    if (!rts) text[pos] = ' ';
    ++pos;
  }

  // Line comments run to the line end, which is kept. A bare LF ends them too, so that a
  // file with LF line ends does not lose everything after its first line comment.
  for (std::size_t pos = 1; pos < n - 2; ++pos) {
    if (text[pos] != '/' || text[pos + 1] != '/') continue;
    std::size_t p = pos;
    while (p < n && text[p] != '\n' && !(text[p] == '\r' && p + 1 < n && text[p + 1] == '\n')) {
      text[p] = ' ';
      ++p;
    }
    pos = p;
  }
}

namespace {

struct EnumName {
  std::string_view name;
  std::string_view value;
};

constexpr std::array<EnumName, 23> kEnumNames = {{
    {"SIGASP_STOP_AND_PROCEED", "1"}, {"SIGASP_STOP", "0"},       {"SIGASP_RESTRICTING", "2"},
    {"SIGASP_APPROACH_1", "3"},       {"SIGASP_APPROACH_2", "4"}, {"SIGASP_APPROACH_3", "5"},
    {"SIGASP_CLEAR_1", "6"},          {"SIGASP_CLEAR_2", "7"},    {"SIGFN_NORMAL", "1"},
    {"SIGFN_DISTANCE", "3"},          {"SIGFN_SHUNTING", "2"},    {"SIGFN_INFO", "5"},
    {"SIGFN_REPEATER", "4"},          {"BLOCK_CLEAR", "0"},       {"BLOCK_OCCUPIED", "1"},
    {"BLOCK_JN_OBSTRUCTED", "2"},     {"SIGFEAT_USER", ""},       {"SIGFEAT_NUMBER_PLATE", "32"},
    {"SIGFEAT_GRADIENT_PLATE", "33"}, {"SIGMODE_NORMAL", "0"},    {"SIGMODE_SHUNT", "1"},
    {"SIGMODE_FAILED", "2"},          {"SIGMODE_EXCL", "3"},
}};

}  // namespace

void replace_signal_enum_names(std::string& text, std::size_t start, std::size_t length) {
  if (start >= text.size()) return;
  const std::size_t end = start + std::min(length, text.size() - start);
  // Search inside the range only: nested statements come here again for their own ranges.
  for (const auto& e : kEnumNames) {
    std::size_t p = start;
    while (true) {
      const std::string_view range(text.data() + p, end - p);
      const std::size_t found = range.find(e.name);
      if (found == std::string_view::npos) break;
      const std::size_t hit = p + found;
      for (std::size_t k = 0; k < e.name.size(); ++k) {
        text[hit + k] = k < e.value.size() ? e.value[k] : ' ';
      }
      p = hit + e.name.size();
    }
  }
}

}  // namespace tarvelo::formats
