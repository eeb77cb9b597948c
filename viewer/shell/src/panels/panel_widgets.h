#pragma once
// Small pieces the tabs of the main panel share.

#include <imgui.h>

#include <cstdint>
#include <string>

#include "tarvelo/viewer/shell/panels/wrapped_checkbox.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer::panel {

// A line in the disabled text colour after the widget (already translated).
inline void explanation(const char* text) {
  ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
  ImGui::TextWrapped("%s", text);
  ImGui::PopStyleColor();
}

// A tooltip while the pointer rests on the last widget, disabled ones too (already translated).
inline void hover(const char* text) {
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) ImGui::SetTooltip("%s", text);
}

inline void save_flag(const char* key, bool on) { save_setting(key, on ? "1" : "0"); }
inline void save_float(const char* key, float value) { save_setting(key, float_to_text(value)); }
inline void save_int(const char* key, std::int64_t value) { save_setting(key, std::to_string(value)); }

// A checkbox that saves its flag when clicked.
inline bool flag(const char* label, bool& value, const char* key) {
  const bool changed = wrapped_checkbox(label, &value);
  if (changed) save_flag(key, value);
  return changed;
}

}  // namespace tarvelo::viewer::panel
