// The activity's windows in a headless interface: one message at a time, its title and Enter,
// the hint, the report notice, the menu with and without a menu, and the journal before the
// start. The activity's texts show as written, never as formats.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "activity_test_support.h"
#include "headless_ui.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

using testing::ActivityRun;
using testing::globals;
using ::testing::HasSubstr;
using ::testing::Not;

const std::string menus =
    "ActivityMenus ( ActivityMenu ( MenuID ( 1 ) Name ( \"Report\" ) MenuItems ( "
    "MenuItem ( ItemLabel ( \"Shown\" ) MenuItemID ( 1 ) ) "
    "MenuItem ( ItemLabel ( \"Greyed\" ) MenuItemID ( 2 ) Enabled ( 0 ) ) "
    "MenuItem ( ItemLabel ( \"Unseen\" ) MenuItemID ( 3 ) Visible ( 0 ) ) ) ) )\r\n";

struct Windows {
  testing::HeadlessUi ui;
  Windows() { set_language(1); }
  // One frame of the windows; its logged texts. Enter is pressed in it when asked.
  std::string frame(ActivityRuntime& runtime, bool enter = false) {
    ImGuiIO& io = ImGui::GetIO();
    if (enter) io.AddKeyEvent(ImGuiKey_Enter, true);
    ImGui::NewFrame();
    std::string text = logged_text([&] { runtime.draw_windows(); });
    ImGui::Render();
    if (enter) io.AddKeyEvent(ImGuiKey_Enter, false);
    return text;
  }
  static bool shown(const char* id) {
    const ImGuiWindow* w = ImGui::FindWindowByName(id);
    return w && w->Active;
  }
  // The alpha of the window's background, the first thing its frame drew; -1 when not drawn.
  static int background_alpha(const char* id) {
    const ImGuiWindow* w = ImGui::FindWindowByName(id);
    if (!w || !w->Active || w->DrawList->VtxBuffer.empty()) return -1;
    return int(w->DrawList->VtxBuffer[0].col >> IM_COL32_A_SHIFT);
  }
};

TEST(ActivityWindows, OneMessageAtATimeWithItsTitleAndEnterForTheFirstButton) {
  Windows w;
  ActivityRun r(
      globals({"ID ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( ShowMessage ( Text ( \"100%s %n done\" ) "
               "Buttons ( mb_yesno ) ) ShowMessage ( Title ( \"Second\" ) Text ( \"next\" ) ) )"}));
  r.start();
  w.frame(r.runtime);
  std::string text = w.frame(r.runtime);
  EXPECT_THAT(text, HasSubstr("Test run"));  // an empty title shows the activity's name
  EXPECT_THAT(text, HasSubstr("100%s %n done"));
  EXPECT_THAT(text, Not(HasSubstr("next")));
  w.frame(r.runtime, true);
  ASSERT_EQ(r.runtime.messages().size(), 1u);
  EXPECT_EQ(r.runtime.messages()[0].text, "next");
  w.frame(r.runtime);
  text = w.frame(r.runtime);
  EXPECT_THAT(text, HasSubstr("Second"));
}

TEST(ActivityWindows, TheHintGoesAfterTwelveSecondsAndTheReportNoticeWaitsForTheMenu) {
  Windows w;
  ActivityRun r(globals(
      {"ID ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( ShowHint ( Text ( \"hint %d\" ) ) SetMainMenu "
       "( 1 ) )"},
      menus));
  r.start();
  w.frame(r.runtime);
  std::string text = w.frame(r.runtime);
  EXPECT_TRUE(Windows::shown("###activity_hint"));
  EXPECT_THAT(text, HasSubstr("hint %d"));
  EXPECT_THAT(text, HasSubstr("A report is possible: F8 (Report)"));
  EXPECT_EQ(Windows::background_alpha("###activity_hint"), 191);
  r.update(36007, 7.0f);
  text = w.frame(r.runtime);
  EXPECT_THAT(text, HasSubstr("Report: F8 (Report)"));
  EXPECT_EQ(Windows::background_alpha("###activity_hint"), 191);
  r.update(36011.5, 4.5f);  // its last half second: it fades
  w.frame(r.runtime);
  EXPECT_NEAR(Windows::background_alpha("###activity_hint"), 96, 1);
  r.update(36012, 0.5f);
  text = w.frame(r.runtime);
  EXPECT_FALSE(Windows::shown("###activity_hint"));

  r.runtime.menu_open() = true;
  w.frame(r.runtime);
  text = w.frame(r.runtime);
  EXPECT_FALSE(Windows::shown("###activity_notice"));
  EXPECT_THAT(text, HasSubstr("Shown"));
  EXPECT_THAT(text, HasSubstr("Greyed"));
  EXPECT_THAT(text, Not(HasSubstr("Unseen")));
  EXPECT_THAT(text, HasSubstr("F8 closes this menu."));
}

TEST(ActivityWindows, AMenuIdWithoutAMenuAndTheJournalBeforeTheStart) {
  Windows w;
  ActivityRun r(globals({"ID ( 1 ) Action ( ActivityStarts ( ) ) Outcome ( ShowActivityMenu ( 9 ) )"}));
  r.runtime.journal_open() = true;
  w.frame(r.runtime);
  std::string text = w.frame(r.runtime);
  EXPECT_THAT(text, HasSubstr("Test run"));
  EXPECT_THAT(text, HasSubstr("Starts at 10:00, lasts 01:00"));
  EXPECT_THAT(text, HasSubstr("No messages yet."));
  r.runtime.journal_open() = false;
  r.start();
  EXPECT_FALSE(r.runtime.menu_open());  // menu 9 does not exist
  r.runtime.menu_open() = true;
  w.frame(r.runtime);
  text = w.frame(r.runtime);
  EXPECT_THAT(text, HasSubstr("Scenario"));
  EXPECT_THAT(text, HasSubstr("Nothing to report now."));
  EXPECT_FALSE(Windows::shown("###activity_notice"));
}

}  // namespace
}  // namespace tarvelo::viewer
