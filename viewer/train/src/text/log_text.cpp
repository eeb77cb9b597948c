#include "tarvelo/viewer/train/text/log_text.h"

#include <algorithm>
#include <cstdio>

namespace tarvelo::viewer {

void append_log_item(std::string& list, std::string_view text) {
  if (!list.empty()) list += ", ";
  list += text;
}

std::string fixed_text(double value, int precision) {
  char text[64];
  const int n = std::snprintf(text, sizeof text, "%.*f", std::clamp(precision, 0, 17), value);
  if (n < 0) return {};
  // A huge value does not fit: it is cut rather than lost.
  return std::string(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
}

}  // namespace tarvelo::viewer
