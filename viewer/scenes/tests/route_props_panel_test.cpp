// The route scene's panel in a headless Dear ImGui frame: its texts in order, and a world toggle
// saved the moment it is unticked. The settings go to a folder of this process alone.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include <imgui.h>
#include <imgui_internal.h>

#include "headless_ui.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/scene/content_section.h"
#include "tarvelo/viewer/scenes/scene/route_props_panel.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

using testing::HeadlessUi;

// Each case fills plain state by hand, draws a panel function in a headless frame and compares the
// text the frame returns, so wording, order and tick marks are checked without a window. Clicks
// are queued on ImGui's input and take effect when the next frame begins, so those cases draw
// several times. Language and settings folder are shared by the whole process: the suite moves the
// folder once, and each case starts in English.
struct PanelTest : ::testing::Test {
  static test_support::TempDir& dir() {
    static test_support::TempDir d("tarvelo-panel");
    return d;
  }
  static void SetUpTestSuite() {
    // Before the settings folder is first asked for, which fixes it for the process.
    setenv("XDG_DATA_HOME", (dir() / "data").c_str(), 1);
    // By the XDG rules HOME is the fallback for XDG_DATA_HOME; with both moved, neither lookup
    // leads to the user's own folders.
    setenv("HOME", (dir() / "home").c_str(), 1);
  }
  // The cases read the English texts; Russian, the start value, is put back after each.
  void SetUp() override { set_language(1); }
  void TearDown() override { set_language(0); }
  HeadlessUi ui;
};

TEST_F(PanelTest, TheSkyLineComesFirstAndEveryCountIsShown) {
  RoutePanelState state;
  // Tile X, tile Z, then local X, Y, Z; 10.04 must come out as 10.0, which pins the single
  // decimal.
  state.eye = {3, -2, 10.04, 5.0, -20.0};
  state.tiles_ready = 2;
  state.tiles = 9;
  state.instances = 57;
  state.drawn = 31;
  bool culling = true, labels = false;
  WorldToggles toggles;
  const std::string text = ui.frame([&] { draw_route_props(state, culling, toggles, labels); });
  const std::size_t sky = text.find("Sky: no environment");
  // Stops the case here: npos is the largest size_t, so any position would count as lying before a
  // missing sky line.
  ASSERT_NE(sky, std::string::npos) << text;
  // A missing text gives npos, which is not below sky, so this checks presence as well as order.
  EXPECT_LT(text.find("Local XYZ: 10.0, 5.0, -20.0"), sky);
  EXPECT_LT(text.find("Tile X/Z: 3, -2"), sky);
  EXPECT_EQ(text.find("Terrain:"), std::string::npos);  // no terrain renderer
  for (const char* line : {"Tiles: 2/9  |  Instances: 57", "Drawn: 31 within 1800 m",
                           "Water 0 patches, cars 0, raindrops 0, smoke puffs 0"})
    EXPECT_GT(text.find(line, sky), sky) << line << "\n" << text;

  state.sky = "SpringClear (night)";
  state.sun = std::make_pair(180.0f, -12.5f);
  const std::string night = ui.frame([&] { draw_route_props(state, culling, toggles, labels); });
  EXPECT_NE(night.find("Sky: SpringClear (night)"), std::string::npos) << night;
  EXPECT_NE(night.find("Sun: azimuth 180.0, elevation -12.5"), std::string::npos);
}

TEST_F(PanelTest, UntickingCarsOnTheRoadsSavesItAtOnce) {
  WorldToggles toggles;
  // ImGui finds the hovered window among those of earlier frames, so the panel is drawn once
  // before the mouse moves.
  ui.frame([&] { draw_world_toggles(toggles); });
  // The first checkbox sits at the window's padding; press and release on its box.
  ImGuiIO& io = ImGui::GetIO();
  // Counts on the window starting at the screen's origin without a title bar, and on the cars
  // checkbox staying the first item; a line drawn above it would take the click.
  const ImVec2 box(ImGui::GetStyle().WindowPadding.x + 4, ImGui::GetStyle().WindowPadding.y + 4);
  io.AddMousePosEvent(box.x, box.y);
  ui.frame([&] { draw_world_toggles(toggles); });
  // A checkbox changes on the release, after a press on the same box, so press and release each
  // get their own frame.
  io.AddMouseButtonEvent(0, true);
  ui.frame([&] { draw_world_toggles(toggles); });
  io.AddMouseButtonEvent(0, false);
  ui.frame([&] { draw_world_toggles(toggles); });
  EXPECT_FALSE(toggles.traffic);
  EXPECT_TRUE(toggles.precipitation);
  EXPECT_EQ(read_setting("world_traffic"), std::optional<std::string>("0"));
  // Only the clicked toggle is written; the others stay absent from the store.
  EXPECT_EQ(read_setting("world_smoke"), std::nullopt);

  io.AddMouseButtonEvent(0, true);
  ui.frame([&] { draw_world_toggles(toggles); });
  io.AddMouseButtonEvent(0, false);
  ui.frame([&] { draw_world_toggles(toggles); });
  EXPECT_TRUE(toggles.traffic);
  EXPECT_EQ(read_setting("world_traffic"), std::optional<std::string>("1"));
}

// The on-foot checkbox follows the engineer and tells a change; the names checkboxes share a line.
TEST_F(PanelTest, TheOnFootAndNamesCheckboxesInBothLanguages) {
  bool names = false, signal_names = true;
  std::optional<bool> changed;
  // Every frame overwrites changed, so it holds the answer of the latest frame alone.
  const auto draw = [&] {
    changed = draw_on_foot_checkbox(true);
    draw_name_toggles(names, signal_names);
  };
  EXPECT_EQ(
      ui.frame(draw),
      "[x] On foot (arrows walk, Enter at a cab door gets in)\n[ ] Names (F7) [x] Signal names (Ctrl+F7)");
  EXPECT_EQ(changed, std::nullopt);
  set_language(0);
  EXPECT_EQ(
      ui.frame(draw),
      "[x] Пешком (стрелки — ходьба, Enter у двери кабины — войти)\n[ ] Имена (F7) [x] Имена светофоров "
      "(Ctrl+F7)");
  set_language(1);
  // A click on the on-foot box unticks it.
  ImGuiIO& io = ImGui::GetIO();
  io.AddMousePosEvent(ImGui::GetStyle().WindowPadding.x + 4, ImGui::GetStyle().WindowPadding.y + 4);
  ui.frame(draw);
  io.AddMouseButtonEvent(0, true);
  ui.frame(draw);
  io.AddMouseButtonEvent(0, false);
  ui.frame(draw);
  // Read right after the release frame: a further frame without a click would put nullopt back, as
  // in the check before the clicks.
  EXPECT_EQ(changed, std::optional<bool>(false));
  EXPECT_FALSE(names);
  EXPECT_TRUE(signal_names);
}

TEST_F(PanelTest, TheTrainsTabWithoutATrain) {
  EXPECT_EQ(ui.frame([] { draw_no_train_panel(); }), "No train yet.");
  set_language(0);
  EXPECT_EQ(ui.frame([] { draw_no_train_panel(); }), "Поезда пока нет.");
}

TEST_F(PanelTest, InRussianTheCountsFillTheTranslatedTexts) {
  set_language(0);
  RoutePanelState state;
  // Snow swaps the raindrop count for a snowflake count in the water line.
  state.snow = true;
  state.drawn = 31;
  bool culling = true, labels = false;
  WorldToggles toggles;
  const std::string text = ui.frame([&] { draw_route_props(state, culling, toggles, labels); });
  for (const char* line : {"Небо: нет обстановки", "Нарисовано: 31 в пределах 1800 м", "снежинок 0",
                           "Машины на дорогах", "Подписи: стрелки и светофоры (L)"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_EQ(text.find("Sky"), std::string::npos) << text;

  // No content file system is set here; the section must still draw its hot reload line.
  SceneSetup setup;
  const std::string content = ui.frame([&] { draw_content_section(setup, nullptr, 2); });
  EXPECT_NE(content.find("Горячая перезагрузка: выкл.  |  последняя пачка изменений: файлов 2"),
            std::string::npos)
      << content;
}

TEST_F(PanelTest, TheContentSectionWithoutAModelLibrary) {
  SceneSetup setup;
  setup.vfs = std::make_shared<core::Vfs>();
  // A folder that does not exist still counts as a source, hence 1 sources and 0 files below.
  setup.vfs->mount_folder(dir() / "no such folder", {});
  setup.vfs->rebuild_index();
  const std::string text = ui.frame([&] { draw_content_section(setup, nullptr, 3); });
  EXPECT_NE(text.find("VFS: 1 sources, 0 files, generation "), std::string::npos) << text;
  EXPECT_NE(text.find("Overrides: 0  |  rescans: 0 (lost events: 0)"), std::string::npos) << text;
  EXPECT_NE(text.find("Hot reload: off  |  last change batch: 3 file(s)"), std::string::npos) << text;
  EXPECT_EQ(text.find("Reloaded:"), std::string::npos) << text;
}

}  // namespace
}  // namespace tarvelo::viewer
