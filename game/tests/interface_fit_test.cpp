// Every tab of the simulator's main panel and of the menu drawn at 1280 x 720 with the real fonts,
// in Russian and in English: no text may be cut at the edge of its window, table column or frame.
// The frames are written as pictures beside the test.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <memory>
#include <string>

#include "isolated_settings.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/panels/main_panel.h"
#include "tarvelo/viewer/shell/panels/text_fit.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvelo;

constexpr float kWidth = 1280.0f, kHeight = 720.0f;

const demo::ScratchDemoRoot& demo_root() {
  static const demo::ScratchDemoRoot root("interface_fit_tests");
  return root;
}

class PanelScene : public viewer::ViewerScene {
 public:
  std::string_view display_name() const override { return "Demo"; }
  std::string attach(const viewer::SceneGpu&, viewer::ViewerCamera&) override { return {}; }
  void detach() override {}
  void update(renderer::ModelRenderer&, viewer::ViewerCamera&, const viewer::SceneClock&,
              const viewer::SceneInput&) override {}
  void submit(renderer::ModelRenderer&, const viewer::FrameView&) override {}
  viewer::SceneStatus status() const override { return {}; }
  bool has_train_panel() const override { return false; }
};

// The main panel as a new player opens it: on its first tab, then the tab clicked.
struct MainPanel {
  PanelScene scene;
  viewer::ViewerCamera camera;
  viewer::ClockState clock;
  viewer::ViewerState state;
  void frame() {
    ImGui::GetIO().DeltaTime = 0.25f;  // past the fade-in within the first frames
    viewer::draw_main_panel(scene, camera, clock, nullptr, state, true);
  }
  void open(const char* label) {
    viewer::set_panel_visible(true);
    frame();
    frame();
    ImGuiWindow* window = ImGui::FindWindowByName("###viewer");
    ASSERT_NE(window, nullptr);
    ImGuiTabBar* bar = ImGui::GetCurrentContext()->TabBars.GetByKey(ImHashStr("##panel_tabs", 0, window->ID));
    ASSERT_NE(bar, nullptr);
    bar->NextSelectedTabId = ImHashStr(viewer::tr(label), 0, bar->ID);
    frame();
    frame();
  }
};

struct Menu {
  std::unique_ptr<game::Launcher> launcher;
  void frame() {
    ImGui::NewFrame();
    launcher->draw();
    ImGui::Render();
  }
  void open(const char* word) {
    launcher = std::make_unique<game::Launcher>(fs::path("/nonexistent-menu"));
    launcher->select_tab(word);
    frame();
    frame();
    frame();
  }
};

std::string report(const std::vector<viewer::CutText>& cut) {
  std::string text;
  for (const viewer::CutText& c : cut) text += "\n  [" + c.window + "] " + c.text;
  return text;
}

TEST(InterfaceFit, EveryTabOfThePanelAndTheMenuShowsItsTextsWhole) {
  ASSERT_TRUE(demo_root().ok());
  struct Tab {
    bool menu;
    const char* name;  // the panel's tab label, or the menu's tab word
  };
  const Tab tabs[] = {
      {false, "General"},  {false, "Graphics"}, {false, "World"},  {false, "Performance"},
      {false, "Controls"}, {true, "single"},    {true, "network"}, {true, "settings"},
      {true, "graphics"},  {true, "info"},
  };
  for (const char* language : {"ru", "en"})
    for (const Tab& tab : tabs) {
      const std::string label = std::string(tab.menu ? "menu-" : "panel-") + tab.name + "-" + language;
      SCOPED_TRACE(label);
      viewer::testing::write_settings(std::string("language=") + language + "\nupdate_check=0\nroot=" +
                                      demo_root().root().string() + "\nlauncher_route=Demo\n");
      viewer::set_language(std::string_view(language) == "en" ? 1 : 0);
      ImGuiContext* context = viewer::create_headless_imgui(kWidth, kHeight, true);
      MainPanel panel;
      Menu menu;
      const auto frame = [&] { tab.menu ? menu.frame() : panel.frame(); };
      if (tab.menu)
        menu.open(tab.name);
      else
        panel.open(tab.name);
      std::vector<viewer::CutText> cut = viewer::cut_texts(frame);
      // The RTS folder's field scrolls a path longer than itself, as a text field does.
      const std::string root = demo_root().root().string();
      std::erase_if(cut, [&](const viewer::CutText& c) { return root.starts_with(c.text); });
      EXPECT_TRUE(cut.empty()) << "cut texts:" << report(cut);
      frame();
      std::string error;
      EXPECT_TRUE(viewer::write_interface_picture(
          fs::path(tarvelo::test_support::binary_dir()) / "game/interface_pictures" / (label + ".ppm"),
          error))
          << error;
      menu.launcher.reset();
      ImGui::DestroyContext(context);
    }
  viewer::set_panel_visible(false);
  viewer::set_language(0);
}

}  // namespace
