#include "tarvelo/viewer/scenes/scene/screen_messages.h"

#include <imgui.h>

#include <algorithm>
#include <limits>

namespace tarvelo::viewer {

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
  if (out.size() > kMostShown) out.erase(out.begin(), out.end() - kMostShown);
  return out;
}

void ScreenMessages::draw(double now) const {
  const std::vector<std::string> texts = shown(now);
  if (texts.empty() || !ImGui::GetCurrentContext()) return;
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const float wrap = std::max(200.0f, display.x * 0.7f);
  // Below the pause banner, above the cab's instruments.
  float y = display.y * 0.18f;
  ImDrawList* list = ImGui::GetForegroundDrawList();
  for (const std::string& text : texts) {
    const ImVec2 size = ImGui::CalcTextSize(text.c_str(), nullptr, false, wrap);
    const float x = (display.x - size.x) / 2.0f;
    list->AddRectFilled(ImVec2(x - 10.0f, y - 5.0f), ImVec2(x + size.x + 10.0f, y + size.y + 5.0f),
                        IM_COL32(0, 0, 0, 0xB0), 4.0f);
    list->AddText(ImGui::GetFont(), ImGui::GetFontSize(), ImVec2(x, y), IM_COL32(0xFF, 0xFF, 0xFF, 0xFF),
                  text.c_str(), nullptr, wrap);
    y += size.y + 14.0f;
  }
}

}  // namespace tarvelo::viewer
