/*
 * Turns control characters into '?' so that a name cannot break a log line; UTF-8 stays.
 */
#include "tarvelo/viewer/train/activity/activity_records.h"

namespace tarvelo::viewer {

std::string console_text(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  return out;
}

}  // namespace tarvelo::viewer
