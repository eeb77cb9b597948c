// Every tab of the simulator's main panel and of the menu drawn at 1280 x 720 with the real fonts,
// in Russian and in English: no text may be cut at the edge of its window, table column or frame.
// The frames are written as pictures beside the test.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "isolated_settings.h"
#include "main_panel_frames.h"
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
// Serves twice: it is written into the copied scenario file, and the test later finds the scenario
// in the menu's list by it.
constexpr const char* kLongScenario =
    "Demo stopping service in the morning rush, with the goods train waiting at the loop and two stops "
    "on request";

// Made at the first call and shared from then on, so the demo is not generated again for each tab.
const demo::ScratchDemoRoot& demo_root() {
  static const demo::ScratchDemoRoot root("interface_fit_tests");
  return root;
}

// A scene that does nothing, just enough for the main panel to have something to show. No model is
// loaded and no GPU is used, so what is tested is the panel's own text.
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

// Holds the launcher by pointer because it has to be made late, after the settings file and the
// ImGui context, and released early, before that context.
struct Menu {
  std::unique_ptr<game::Launcher> launcher;
  void frame() {
    ImGui::NewFrame();
    launcher->draw();
    ImGui::Render();
  }
  void open(const char* word) {
    // The menu's own folder does not exist, so the RTS folder can only come from the settings file
    // the test has written.
    launcher = std::make_unique<game::Launcher>(fs::path("/nonexistent-menu"));
    launcher->select_tab(word);
    // ImGui lays out windows and tables by sizes measured in the frame before, so a few frames
    // pass before the layout is judged.
    frame();
    frame();
    frame();
  }
};

// A copy of the demo with a scenario whose name is longer than the menu's scenario field.
const fs::path& long_name_root() {
  // Copied once, at the first tab that needs it, and used again for the second language.
  static const fs::path root = [] {
    const fs::path copy = demo_root().copy("long_names");
    const fs::path folder = copy / "ROUTES/Demo/RTS_ACT";
    std::ifstream in(folder / "Demo_Service.act", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string name = "Name ( \"Demo stopping service\" )";
    // An ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the replacement is guarded by its own test; replace would throw at npos.
    const std::size_t at = text.find(name);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
      text.replace(at, name.size(), "Name ( \"" + std::string(kLongScenario) + "\" )");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a menu scans the folder.
    std::ofstream(folder / "Long_Name.act", std::ios::binary) << text;
    return copy;
  }();
  return root;
}

// One line for each cut text with its window in brackets, put after the failure message.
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
    bool long_scenario = false;
  };
  // Eleven entries in two languages make 22 rounds. The last entry draws the single-player tab a
  // second time, with the long scenario chosen.
  const Tab tabs[] = {
      {false, "General"},  {false, "Graphics"}, {false, "World"},       {false, "Performance"},
      {false, "Controls"}, {true, "single"},    {true, "network"},      {true, "settings"},
      {true, "graphics"},  {true, "info"},      {true, "single", true},
  };
  PanelScene panel_scene;
  for (const char* language : {"ru", "en"})
    for (const Tab& tab : tabs) {
      // Names the round in failure messages and is also the picture's file name, for example
      // "menu-single-long-scenario-ru".
      const std::string label = std::string(tab.menu ? "menu-" : "panel-") + tab.name +
                                (tab.long_scenario ? "-long-scenario-" : "-") + language;
      SCOPED_TRACE(label);
      const fs::path root = tab.long_scenario ? long_name_root() : demo_root().root();
      // Written before the launcher is made, because it reads its settings when constructed. The
      // update check is turned off, so the result does not depend on a release found on the
      // network.
      viewer::testing::write_settings(std::string("language=") + language +
                                      "\nupdate_check=0\nroot=" + root.string() + "\nlauncher_route=Demo\n");
      viewer::set_language(std::string_view(language) == "en" ? 1 : 0);
      // A context of its own for each round, so that no window size or scroll position is carried
      // from one tab to the next.
      ImGuiContext* context = viewer::create_headless_imgui(kWidth, kHeight, true);
      viewer::testing::MainPanelFrames panel(panel_scene);
      Menu menu;
      const auto frame = [&] { tab.menu ? menu.frame() : panel.frame(); };
      if (tab.menu)
        menu.open(tab.name);
      else
        panel.open(tab.name);
      if (tab.long_scenario) {
        const auto& activities = menu.launcher->state().activities;
        // Looked up by name, as the place in the list depends on how the scenarios are sorted. The
        // position found is the index choose_activity expects.
        const auto chosen = std::find_if(activities.begin(), activities.end(), [](const auto& entry) {
          return entry.activity.name == kLongScenario;
        });
        ASSERT_NE(chosen, activities.end());
        menu.launcher->choose_activity(int(chosen - activities.begin()));
        // The new choice changes what the fields show, so the layout gets two more frames before
        // it is checked.
        menu.frame();
        menu.frame();
      }
      if (tab.menu) {
        std::vector<viewer::CutText> cut = viewer::cut_texts(frame);
        // The RTS folder's field scrolls a path longer than itself, as a text field does.
        std::erase_if(cut, [&](const viewer::CutText& c) { return root.string().starts_with(c.text); });
        EXPECT_TRUE(cut.empty()) << "cut texts:" << report(cut);
      } else {
        const std::string cut = panel.cut_report();
        EXPECT_TRUE(cut.empty()) << "cut texts:" << cut;
      }
      // One more ordinary frame after the check for cut texts, so the picture shows the tab as it
      // is normally drawn.
      frame();
      std::string error;
      EXPECT_TRUE(viewer::write_interface_picture(
          fs::path(tarvelo::test_support::binary_dir()) / "game/interface_pictures" / (label + ".ppm"),
          error))
          << error;
      // The launcher goes while its ImGui context still exists. Left to the end of the loop's
      // body, it would be destroyed after the context.
      menu.launcher.reset();
      ImGui::DestroyContext(context);
    }
  // The panel's visibility and the language are shared by the program, so they are put back for
  // the tests that follow.
  viewer::set_panel_visible(false);
  viewer::set_language(0);
}

}  // namespace
