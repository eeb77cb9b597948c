#include "tarvelo/viewer/shell/panels/wrapped_checkbox.h"

#include <imgui.h>

#include <cstring>
#include <string>

namespace tarvelo::viewer {

bool wrapped_checkbox(const char* label, bool* value) {
  const char* mark = std::strstr(label, "##");
  const std::string visible = mark ? std::string(label, mark) : std::string(label);
  ImGui::PushID(label);
  bool changed = ImGui::Checkbox("##box", value);
  if (!visible.empty()) {
    ImGui::SameLine(0.0f, ImGui::GetStyle().ItemInnerSpacing.x);
    ImGui::TextWrapped("%s", visible.c_str());
    if (ImGui::IsItemClicked()) {
      *value = !*value;
      changed = true;
    }
  }
  ImGui::PopID();
  return changed;
}

}  // namespace tarvelo::viewer
