#include "tarvelo/viewer/shell/clock_text.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "tarvelo/formats/text/text_numbers.h"

namespace tarvelo::viewer {

std::string clock_text(double seconds) {
  if (!std::isfinite(seconds)) return "--:--";
  // Saturating, so that no time gives an undefined conversion.
  const long m = formats::saturate_to_i32(std::floor(seconds / 60.0));
  const long hours = m / 60 - (m / 1440) * 24;
  const long minutes = m - (m / 60) * 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02ld:%02ld", hours, minutes);
  return text;
}

}  // namespace tarvelo::viewer
