/*
 * A checkbox with its label drawn separately by label_aside; a click on either the box or the
 * label toggles the value and returns true.
 */
#include "tarvelo/viewer/shell/panels/wrapped_checkbox.h"

#include <imgui.h>

#include "tarvelo/viewer/shell/panels/flow_layout.h"

namespace tarvelo::viewer {

bool wrapped_checkbox(const char* label, bool* value) {
  ImGui::PushID(label);
  bool changed = ImGui::Checkbox("##box", value);
  if (label_aside(label) && ImGui::IsItemClicked()) {
    *value = !*value;
    changed = true;
  }
  ImGui::PopID();
  return changed;
}

}  // namespace tarvelo::viewer
