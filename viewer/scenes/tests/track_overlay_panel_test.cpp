// The track overlay's "Track" section in a headless Dear ImGui frame: its texts go through the
// text table, the markers " #", " -> " and "|" do not.

#include <gtest/gtest.h>

#include "headless_ui.h"
#include "network_builder.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/labels/track_overlay.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

using namespace tarvelo;
using simulation::testing::NetworkBuilder;

// The language is global to the process, so TearDown puts it back to 0; otherwise a test that
// chose English would change the texts of the tests after it.
struct TrackPanel : ::testing::Test {
  void TearDown() override { viewer::set_language(0); }
  test_support::TempDir dir;
  viewer::testing::HeadlessUi ui;

  // One node of two sections, one joint between them; without its two pins it is one data issue.
  std::unique_ptr<viewer::TrackOverlay> overlay(const char* settings) {
    // The settings must be on disk before the overlay is built, since it takes the saved line
    // switch from them at that point.
    test_support::write_file(dir.path() / "viewer_state.ini", settings);
    NetworkBuilder b;
    b.straight(1, 12);
    b.vector_node(1, {1, 1}, {});
    return std::make_unique<viewer::TrackOverlay>(b.build(), formats::RoutePosition{},
                                                  dir.path() / "viewer_state.ini");
  }
  std::string panel(const viewer::TrackOverlay& o) {
    return ui.frame([&] {
      // The legend's lines are drawn only while its tree node is open. The node's id is a hash of
      // its label, so it has to be made from the translated text, inside the frame and before the
      // panel is drawn.
      ImGui::TreeNodeSetOpen(ImGui::GetID(viewer::tr("Legend")), true);
      o.draw_panel();
    });
  }
};

TEST_F(TrackPanel, EnglishTellsTheHiddenLines) {
  viewer::set_language(1);
  // Empty settings leave the lines hidden, which adds the hint with the T key to the network line.
  const std::string hidden = panel(*overlay(""));
  EXPECT_NE(hidden.find("Track"), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("Network: 1 nodes, 1 data issues (hidden: T)"), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("Joints: median 0.0 mm, p95 0.0 cm, max 0.00 m"), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("  worst: section node 1 #"), std::string::npos) << hidden;
  EXPECT_NE(hidden.find("crossover (2 m)"), std::string::npos) << hidden;

  const std::string shown = panel(*overlay("track_lines=1\n"));
  // The newline straight after the count proves that the hint is gone once the lines are shown.
  EXPECT_NE(shown.find("Network: 1 nodes, 1 data issues\n"), std::string::npos) << shown;
}

TEST_F(TrackPanel, RussianComesFromTheTextTable) {
  viewer::set_language(0);
  const std::string text = panel(*overlay(""));
  for (const char* line :
       {"Путь", "Сеть: узлов 1, ошибок данных 1 (скрыто: T)",
        "Стыки: медиана 0.0 мм, p95 0.0 см, наибольший 0.00 м", "  худший: секция узел 1 #", "Легенда",
        "| путь", "| заданная ветвь стрелки", "| съезд (2 м)"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // Finding the Russian lines is not enough: an English line beside them would mean a text that
  // went round the table.
  EXPECT_EQ(text.find("Network:"), std::string::npos) << text;
}

}  // namespace
