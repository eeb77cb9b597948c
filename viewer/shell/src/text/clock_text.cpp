#include "tarvelo/viewer/shell/text/clock_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::viewer {

std::string clock_text(double seconds, bool with_seconds) {
  if (!std::isfinite(seconds)) return with_seconds ? "--:--:--" : "--:--";
  // Saturating, so that no time gives an undefined conversion; a whole day is 86400 s.
  const long whole = formats::saturate_to_i32(std::floor(seconds));
  const long day = ((whole % 86400) + 86400) % 86400;
  char text[16];
  if (with_seconds)
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", day / 3600, day / 60 % 60, day % 60);
  else
    std::snprintf(text, sizeof text, "%02ld:%02ld", day / 3600, day / 60 % 60);
  return text;
}

}  // namespace tarvelo::viewer
