// The main panel's Train tab over the demo's goods train, drawn at 1280 x 720 with the real fonts
// in Russian and in English: no text may be cut at the edge of its window, column or frame. The
// frames are written as pictures beside the test.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>

#include "../train_view_fixture.h"
#include "main_panel_frames.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/viewer/shell/panels/interface_setup.h"
#include "tarvelo/viewer/shell/panels/text_fit.h"

namespace tarvelo::viewer {
namespace {

class TrainTabScene : public ViewerScene {
 public:
  explicit TrainTabScene(TrainModel& view) : view_(view) {}
  std::string_view display_name() const override { return "Demo"; }
  std::string attach(const SceneGpu&, ViewerCamera&) override { return {}; }
  void detach() override {}
  void update(renderer::ModelRenderer&, ViewerCamera&, const SceneClock&, const SceneInput&) override {}
  void submit(renderer::ModelRenderer&, const FrameView&) override {}
  SceneStatus status() const override { return {}; }
  bool has_train_panel() const override { return true; }
  void draw_train_panel() override { view_.draw_trains_window(); }

 private:
  TrainModel& view_;
};

// The frame drawn last, beside the test for a look.
void expect_picture(const std::string& label) {
  std::string error;
  EXPECT_TRUE(write_interface_picture(std::filesystem::path(tarvelo::test_support::binary_dir()) /
                                          "viewer/train/interface_pictures" / (label + ".ppm"),
                                      error))
      << error;
}

TEST(TrainTabFit, TheTrainTabShowsItsTextsWholeInBothLanguages) {
  testing::DemoView demo;
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainTabScene scene(*demo.view);
  for (const int language : {0, 1}) {
    const std::string label = std::string("panel-Train-") + (language ? "en" : "ru");
    SCOPED_TRACE(label);
    set_language(static_cast<std::uint8_t>(language));
    ImGuiContext* context = create_headless_imgui(1280.0f, 720.0f, true);
    testing::MainPanelFrames panel(scene);
    panel.open("Train");
    // Its folded sections open, as a player opens them.
    ImGuiWindow* window = ImGui::FindWindowByName("###viewer");
    ASSERT_NE(window, nullptr);
    for (const char* section : {"Consist", "Situations", "Cars and coupling"})
      window->StateStorage.SetInt(window->GetID(tr(section)), 1);
    panel.frame();
    const std::string report = panel.cut_report();
    EXPECT_TRUE(report.empty()) << "cut texts:" << report;
    panel.frame();
    expect_picture(label);
    ImGui::DestroyContext(context);
  }
  set_panel_visible(false);
  set_language(0);
}

// The information windows (F5, F6, Ctrl+F5) one at a time over the same train.
TEST(TrainTabFit, TheInformationWindowsShowTheirTextsWholeInBothLanguages) {
  testing::DemoView demo;
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  TrainModel& view = *demo.view;
  struct Window {
    const char* name;
    InfoWindow open;
  };
  const Window windows[] = {
      {"car-info", InfoWindow::car_info}, {"limits", InfoWindow::limits}, {"stations", InfoWindow::stations}};
  const auto close_all = [&] {
    for (const Window& window : windows) view.windows.set_open(window.open, false);
  };
  for (const int language : {0, 1})
    for (const Window& window : windows) {
      const std::string label = std::string("window-") + window.name + (language ? "-en" : "-ru");
      SCOPED_TRACE(label);
      set_language(static_cast<std::uint8_t>(language));
      ImGuiContext* context = create_headless_imgui(1280.0f, 720.0f, true);
      close_all();
      view.windows.set_open(window.open, true);
      const auto frame = [&] {
        ImGui::GetIO().DeltaTime = 0.25f;
        ImGui::NewFrame();
        view.windows.draw_info_windows(view);
        ImGui::Render();
      };
      frame();
      frame();
      std::string report;
      for (const CutText& c : cut_texts(frame)) report += "\n  [" + c.window + "] " + c.text;
      EXPECT_TRUE(report.empty()) << "cut texts:" << report;
      frame();
      expect_picture(label);
      ImGui::DestroyContext(context);
    }
  close_all();
  set_language(0);
}

}  // namespace
}  // namespace tarvelo::viewer
