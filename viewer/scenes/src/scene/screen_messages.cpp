/*
 * Keeps timed text lines and posts the ones still current to the screen, at most kMostShown of
 * them, while a separate history receives every non-empty text.
 */
#include "tarvelo/viewer/scenes/scene/screen_messages.h"

#include <imgui.h>

#include "tarvelo/viewer/shell/panels/screen_message_area.h"

#include <algorithm>
#include <limits>

namespace tarvelo::viewer {

// The history copy must come before the move. Expired lines are dropped only here, so shown
// filters by time itself.
void ScreenMessages::add(std::string text, double now, bool lasting) {
  if (text.empty()) return;
  history_.push_back(text);
  std::erase_if(lines_, [now](const Line& line) { return line.until <= now; });
  lines_.push_back(
      {std::move(text), lasting ? std::numeric_limits<double>::infinity() : now + kShownSeconds});
}

std::vector<std::string> ScreenMessages::shown(double now) const {
  std::vector<std::string> out;
  for (const Line& line : lines_)
    if (line.until > now) out.push_back(line.text);
  // Drops from the front, keeping the newest lines.
  if (out.size() > kMostShown) out.erase(out.begin(), out.end() - kMostShown);
  return out;
}

void ScreenMessages::draw(double now) const {
  for (std::string& text : shown(now)) post_screen_message(std::move(text), IM_COL32(0xFF, 0xFF, 0xFF, 0xFF));
}

}  // namespace tarvelo::viewer
