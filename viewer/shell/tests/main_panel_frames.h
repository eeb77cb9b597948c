#pragma once
// The simulator's main panel over a scene of the test's own, as a new player opens it: on its
// first tab, then the tab clicked.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/panels/text_fit.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer::testing {

struct MainPanelFrames {
  explicit MainPanelFrames(ViewerScene& shown) : scene(shown) {}
  ViewerScene& scene;
  ViewerCamera camera;
  ClockState clock;
  ViewerState state;
  void frame() {
    ImGui::GetIO().DeltaTime = 0.25f;  // past the fade-in within the first frames
    draw_main_panel(scene, camera, clock, nullptr, state, true);
  }
  // `label` is the tab's English label.
  void open(const char* label) {
    set_panel_visible(true);
    frame();
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName("###viewer");
    ASSERT_NE(window, nullptr);
    ImGuiTabBar* bar = ImGui::GetCurrentContext()->TabBars.GetByKey(ImHashStr("##panel_tabs", 0, window->ID));
    ASSERT_NE(bar, nullptr);
    bar->NextSelectedTabId = ImHashStr(tr(label), 0, bar->ID);
    frame();
    frame();
  }
  // The texts cut in each screenful of the open tab in turn (the tab may be taller than the
  // display), one line each; back at the top afterwards.
  std::string cut_report() {
    ImGuiWindow* window = ImGui::FindWindowByName("###viewer");
    std::string report;
    if (!window) return "no panel window";
    for (float scroll = 0.0f;; scroll += 400.0f) {
      ImGui::SetScrollY(window, scroll);
      frame();
      for (const CutText& c : cut_texts([&] { frame(); })) report += "\n  [" + c.window + "] " + c.text;
      if (scroll >= window->ScrollMax.y) break;
    }
    ImGui::SetScrollY(window, 0.0f);
    frame();
    return report;
  }
};

}  // namespace tarvelo::viewer::testing
