/*
 * Shrinks and moves top-level windows so that they lie wholly within the display, leaving alone
 * collapsed ones and those not active in the last frame.
 */
#include "tarvelo/viewer/shell/panels/window_fit.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>

namespace tarvelo::viewer {

void fit_windows_to_display() {
  ImGuiContext* context = ImGui::GetCurrentContext();
  if (!context) return;
  const ImVec2 display = context->IO.DisplaySize;
  if (display.x <= 0.0f || display.y <= 0.0f) return;
  constexpr ImGuiWindowFlags skipped =
      ImGuiWindowFlags_ChildWindow | ImGuiWindowFlags_Tooltip | ImGuiWindowFlags_Popup;
  for (ImGuiWindow* window : context->Windows) {
    if (!window->WasActive || (window->Flags & skipped) || window->Collapsed) continue;
    const ImVec2 size(std::min(window->SizeFull.x, display.x), std::min(window->SizeFull.y, display.y));
    if (size.x != window->SizeFull.x || size.y != window->SizeFull.y) ImGui::SetWindowSize(window, size);
    // Uses the reduced size, which keeps the upper bound from going negative: a window 1000 wide
    // at 50 on a display of 800 becomes 800 wide at 0.
    const ImVec2 pos(std::clamp(window->Pos.x, 0.0f, display.x - size.x),
                     std::clamp(window->Pos.y, 0.0f, display.y - size.y));
    if (pos.x != window->Pos.x || pos.y != window->Pos.y) ImGui::SetWindowPos(window, pos);
  }
}

}  // namespace tarvelo::viewer
