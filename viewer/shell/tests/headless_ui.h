#pragma once
// Dear ImGui without a window or renderer, for the panels' tests.

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "tarvelo/viewer/shell/panels/interface_setup.h"

namespace tarvelo::viewer::testing {

// One ImGui context with a built font atlas and a fixed display; each frame logs its texts.
struct HeadlessUi {
  ImGuiContext* context = create_headless_imgui(1200, 800);
  ~HeadlessUi() { ImGui::DestroyContext(context); }
  // Draws `body` in a window at the top left and returns the texts it logged.
  template <class Body>
  std::string frame(Body body) {
    return logged_window_frame("panel", 1200, 800, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoMove,
                               body);
  }
};

}  // namespace tarvelo::viewer::testing
