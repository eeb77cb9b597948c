/*
 * Turns file names, signal codes and line counts into the short texts the tape window shows. The
 * functions keep no state and can be called in any order.
 */
#include "tarvelo/viewer/panels/tape/tape_texts.h"

#include "tarvelo/viewer/shell/text/text_table.h"

#include <cstdio>

namespace tarvelo::viewer {

namespace {
constexpr std::string_view kTapeEnding = "_trainlog_rts.txt";
}

std::string tape_display_name(std::string_view name) {
  // A name that is nothing but the ending keeps it, so the result is not empty.
  if (name.size() > kTapeEnding.size() && name.ends_with(kTapeEnding)) name.remove_suffix(kTapeEnding.size());
  // The length test comes first, so index 19 exists and some text follows it. Ten characters and
  // then "_08_30_15_run" become the same ten, "08:30:15" and "run".
  if (name.size() > 20 && name[10] == '_' && name[13] == '_' && name[16] == '_' && name[19] == '_') {
    std::string out(name.substr(0, 10));
    out += ' ';
    out += name.substr(11, 2);
    out += ':';
    out += name.substr(14, 2);
    out += ':';
    out += name.substr(17, 2);
    out += "  ";
    out += name.substr(20);
    return out;
  }
  return std::string(name);
}

const char* cab_signal_letters(std::int64_t kind) {
  switch (kind) {
    case 0:
      return tr("R/-");
    case 1:
      return tr("RY");
    case 2:
      return tr("W");
    case 3:
    case 5:
      return tr("Y");
    case 4:
      return tr("YY");
    case 6:
    case 7:
      return tr("G");
    case 8:
      return tr("R");
    default:
      return "?";
  }
}

// Hours appear only from 3600 on: 75 gives 1:15, and 3725 gives 1:02:05.
std::string duration_text(std::uint64_t s) {
  char text[48];
  if (s < 3600)
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                  static_cast<unsigned long long>(s % 60));
  else
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                  static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
  return text;
}

}  // namespace tarvelo::viewer
