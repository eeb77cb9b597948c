/*
 * Places ImGui text in a row that breaks when the next item is too wide, and draws a widget's
 * visible label beside it.
 */
#include "tarvelo/viewer/shell/panels/flow_layout.h"

#include <imgui.h>

#include <cstring>
#include <string>

namespace tarvelo::viewer {

void same_line_if_fits(float width) {
  ImGui::SameLine();
  // The room left can be measured only after SameLine has moved the cursor; NewLine takes that
  // move back.
  if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
}

void wrapped_text(const char* text, const ImVec4& colour) {
  ImGui::PushStyleColor(ImGuiCol_Text, colour);
  ImGui::PushTextWrapPos(0.0f);
  ImGui::TextUnformatted(text);
  ImGui::PopTextWrapPos();
  ImGui::PopStyleColor();
}

void flowing_text(const char* text, const ImVec4& colour) {
  same_line_if_fits(ImGui::CalcTextSize(text).x);
  wrapped_text(text, colour);
}

bool label_aside(const char* label) {
  const char* mark = std::strstr(label, "##");
  // "Speed##a" shows "Speed"; "##a" leaves nothing to draw.
  const std::string visible = mark ? std::string(label, mark) : std::string(label);
  if (visible.empty()) return false;
  ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
  ImGui::TextWrapped("%s", visible.c_str());
  return true;
}

}  // namespace tarvelo::viewer
