// The menu's window over a Launcher on the demo: the start bar's summary for each kind of choice,
// the consist filter, the servers joined before, a preset matched again by hand, and the window's
// layout limits.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "headless_ui.h"
#include "isolated_settings.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"
#include "tarvelo/game/menu_settings.h"
#include "tarvelo/game/menu_window.h"
#include "tarvelo/test_support/compatibility_prefix.h"
#include "tarvelo/viewer/shell/settings/graphics_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::game::Launcher;
using tarvelo::game::StartSummary;

// Built at the first call and shared by the tests of this process, so the tests must leave the
// folder as they found it.
const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("game_window_tests");
  return root;
}

// GoogleTest makes a new fixture for every test, so each one starts with its own ImGui context and
// a Launcher that has just read freshly written settings. Tests change the Launcher's state
// directly and then look at the text of a drawn frame.
class MenuWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(demo().ok());
    // Written before the Launcher is made, which takes its route and language from here. No
    // consist is named; the filter test depends on that.
    tarvelo::viewer::testing::write_settings("language=en\nupdate_check=0\nroot=" + demo().root().string() +
                                             "\nlauncher_route=Demo\n");
    launcher_ = std::make_unique<Launcher>(fs::path("/nonexistent-menu"));
  }
  // The settings and some tests switch the language for the whole process, so it goes back to 0
  // here.
  void TearDown() override { tarvelo::viewer::set_language(0); }
  Launcher::State& s() { return launcher_->state(); }
  std::string frame() {
    return ui_.frame([&] { launcher_->draw(); });
  }
  // Clicks a button of the settings tab's game form, found through keyboard navigation, in frames
  // of the menu's window alone.
  void click_game_button(const char* label) {
    const auto alone = [&] {
      ImGui::NewFrame();
      launcher_->draw();
      ImGui::Render();
    };
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ImGuiIO& io = ImGui::GetIO();
    // Moves the pointer off the window, so that a position left by an earlier click hovers nothing
    // while the button is being found.
    io.AddMousePosEvent(-1.0f, -1.0f);
    alone();
    // ImGui builds a child window's full name from its parent's name and its own, so the form is
    // found by a part of the name. The frame above has to come first, since it creates the window.
    ImGuiWindow* form = nullptr;
    for (ImGuiWindow* window : g.Windows)
      if (std::string_view(window->Name).find("##settings_game") != std::string_view::npos) form = window;
    ASSERT_NE(form, nullptr);
    // Rebuilds the button's identifier as ImGui does, by hashing along the stack: the window, then
    // "##game_form", then the label. The label is hashed as translated, because that is the text
    // the button is drawn with. Nesting the button deeper in the form changes the identifier, and
    // this line must follow.
    const ImGuiID id = ImHashStr(tarvelo::viewer::tr(label), 0, ImHashStr("##game_form", 0, form->ID));
    ImGui::FocusWindow(form);
    // Makes the button the navigation item. ImGui stores that item's rectangle when the item is
    // next submitted, so the frame after this one must run before NavRectRel is read.
    ImGui::SetFocusID(id, form);
    alone();
    ASSERT_EQ(g.NavId, id) << label;
    // The stored rectangle is relative to the window, while mouse events take screen positions.
    const ImVec2 at = ImGui::WindowRectRelToAbs(form, form->NavRectRel[0]).GetCenter();
    // Moving, pressing and releasing get a frame each: a button needs to be hovered when the press
    // arrives, and reports its click on the release.
    io.AddMousePosEvent(at.x, at.y);
    alone();
    io.AddMouseButtonEvent(0, true);
    alone();
    io.AddMouseButtonEvent(0, false);
    alone();
  }

  // Declared before launcher_ and so destroyed after it: the ImGui context outlives the Launcher
  // that draws in it.
  tarvelo::viewer::testing::HeadlessUi ui_;
  std::unique_ptr<Launcher> launcher_;
};

TEST_F(MenuWindowTest, TheStartBarSummarisesTheChoice) {
  // The cases below use route 0, its paths and its first scenario by index, so these are checked
  // before anything else.
  ASSERT_EQ(s().route_index, 0);
  ASSERT_GE(s().paths.size(), 2u);
  ASSERT_FALSE(s().activities.empty());
  struct Case {
    const char* what;
    // -1 in an index means nothing chosen. The time is in minutes after midnight: 65 is 01:05 and
    // 1439 is 23:59. A spawn of 3 stands for no train, which hides the consist and path from the
    // summary even when both are set.
    int consist, path, spawn, activity, situation, time;
    StartSummary summary;
  };
  const std::string dot = "  \u00b7  ";
  const Case cases[] = {
      {"no consist", -1, -1, 0, -1, -1, 720, {"Choose a route and a consist.", true, ""}},
      {"a consist",
       0,
       -1,
       0,
       -1,
       -1,
       65,
       {"Demo" + dot + "Demo_Goods", false,
        "(the route's first path)" + dot + "01:05" + dot + "Summer" + dot + "Clear"}},
      {"a path",
       1,
       0,
       2,
       -1,
       -1,
       1439,
       {"Demo" + dot + "Demo_Light", false,
        "Main line north" + dot + "23:59" + dot + "Summer" + dot + "Clear"}},
      {"no train",
       0,
       0,
       3,
       -1,
       -1,
       0,
       {"Demo" + dot + "no train", false, "00:00" + dot + "Summer" + dot + "Clear"}},
      // The scenario's player train and its own time, not the menu's.
      {"a scenario",
       -1,
       -1,
       0,
       0,
       -1,
       65,
       {"Demo" + dot + "Demo_Goods", false,
        "Demo goods run" + dot + "12:00" + dot + "Summer" + dot + "Clear"}},
      {"a situation",
       -1,
       -1,
       0,
       -1,
       0,
       720,
       {"Demo" + dot + "situation Morning", false, "12:00" + dot + "Summer" + dot + "Clear"}},
  };
  s().situations = {"Morning"};
  // One Launcher serves all the cases, so every field of the choice is written in each round and
  // nothing carries over from the case before.
  for (const Case& c : cases) {
    s().consist_index = c.consist;
    s().path_index = c.path;
    s().spawn = c.spawn;
    s().activity_index = c.activity;
    s().situation_index = c.situation;
    s().time_minutes = c.time;
    const StartSummary got = tarvelo::game::start_bar_summary(*launcher_);
    EXPECT_EQ(got.first, c.summary.first) << c.what;
    EXPECT_EQ(got.first_disabled, c.summary.first_disabled) << c.what;
    EXPECT_EQ(got.second, c.summary.second) << c.what;
  }
  // Goes on from the last case, whose time of 720 gives the 12:00 below. Until here season and
  // weather kept their starting values, Summer and Clear.
  s().season = 3;
  s().weather = 2;
  s().consist_index = 0;
  // An index past the end of the paths counts as no path chosen and must not be used to read the
  // list.
  s().path_index = 99;
  s().situation_index = -1;
  EXPECT_EQ(tarvelo::game::start_bar_summary(*launcher_).second,
            "(the route's first path)" + dot + "12:00" + dot + "Winter" + dot + "Rain");
  // On the network tab the summary is built from the address and nick: an address of blanks counts
  // as none, and the nick loses its outer blanks.
  s().tab = 1;
  launcher_->set_address("  ");
  launcher_->set_nick(" Ivan ");
  EXPECT_EQ(tarvelo::game::start_bar_summary(*launcher_).first, "no server address" + dot + "Ivan");
}

// A game's message stands under the start bar of the tab that started it, not on the other tabs;
// the RTS folder's messages stand on every tab.
TEST_F(MenuWindowTest, AGamesMessageStandsOnlyOnTheTabThatStartedIt) {
  s().spawn = 3;
  launcher_->start_game(0);  // no simulator beside a menu in a folder that does not exist
  const std::string message = tarvelo::viewer::tr("tarvelo_viewer is not found next to the menu.");
  ASSERT_EQ(s().status_message, message);
  for (const int tab : {0, 1, 2, 3, 4}) {
    s().tab = tab;
    // Asks the tab bar to open the tab in the next frame; without it the bar would go by the
    // selection it remembers itself.
    s().select_tab = true;
    EXPECT_EQ(frame().find(message) != std::string::npos, tab == 0) << tab;
  }
  launcher_->set_root_edit("");
  launcher_->read_root_edit();
  const std::string no_routes = tarvelo::viewer::tr("There is no ROUTES folder here: give the RTS folder.");
  ASSERT_EQ(s().status_message, no_routes);
  // One tab with a start bar and one without, so the folder's message cannot depend on that bar.
  for (const int tab : {0, 3}) {
    s().tab = tab;
    s().select_tab = true;
    EXPECT_NE(frame().find(no_routes), std::string::npos) << tab;
  }
}

TEST_F(MenuWindowTest, TheConsistFilterIgnoresCaseAndAFilterLongerThanEveryNameShowsNone) {
  // Each filter comes with whether Demo_Goods and Demo_Light, in that order, should be listed. The
  // last filter is longer than either name, so the search must stop at the name's end.
  const std::pair<const char*, std::pair<bool, bool>> filters[] = {{"", {true, true}},
                                                                   {"GOODS", {true, false}},
                                                                   {"demo_l", {false, true}},
                                                                   {"demo_goods_and_more", {false, false}}};
  for (const auto& [filter, shown] : filters) {
    launcher_->set_consist_filter(filter);
    const std::string log = frame();
    // The log holds the whole window. This works because no consist is chosen: the start bar would
    // name a chosen one even while the filter hides it from the list.
    EXPECT_EQ(log.find("Demo_Goods") != std::string::npos, shown.first) << filter;
    EXPECT_EQ(log.find("Demo_Light") != std::string::npos, shown.second) << filter;
  }
}

TEST_F(MenuWindowTest, AServerJoinedBeforeFillsTheAddressCutAfterAWholeCharacter) {
  const std::string cyrillic = std::string(254, 'a') + "\u0416";  // the letter would end at byte 256
  s().servers = {"a.example:800", cyrillic};
  tarvelo::game::choose_server(*launcher_, 0);
  EXPECT_EQ(launcher_->address_text(), "a.example:800");
  tarvelo::game::choose_server(*launcher_, 1);
  // Neither byte of the two-byte letter is kept: 254 whole characters remain, not 255 bytes ending
  // in half a letter.
  EXPECT_EQ(launcher_->address_text(), std::string(254, 'a'));
  // Index 2 is one past the two servers, and such a choice leaves the address as it was.
  tarvelo::game::choose_server(*launcher_, 2);
  EXPECT_EQ(launcher_->address_text(), std::string(254, 'a'));
  // Six bytes but four characters: two letters of two bytes each, the blank and the a.
  EXPECT_EQ(tarvelo::game::nick_characters("\u0416\u0416 a"), 4u);
}

TEST_F(MenuWindowTest, TheTabBarKeepsTheOpenTabAcrossLanguages) {
  launcher_->select_tab("graphics");
  frame();
  EXPECT_EQ(s().tab, 3);
  // The request lasts for one frame; if it stayed set, the bar would be forced back to this tab
  // whenever the user clicked another.
  EXPECT_FALSE(s().select_tab);
  // The visible labels change here. ImGui derives a tab's identifier from its label unless the
  // label fixes it, so a translated identifier would make the open tab look like a new one.
  tarvelo::viewer::set_language(0);
  frame();
  EXPECT_EQ(s().tab, 3) << "the tab items keep their identifiers";
  // Back to English, since the search below is for the English button text; ImGui logs a button as
  // its label in square brackets.
  tarvelo::viewer::set_language(1);
  const std::string graphics = frame();
  EXPECT_EQ(graphics.find("[ Start ]"), std::string::npos) << "no start bar on the graphics tab";
}

TEST_F(MenuWindowTest, APresetTurnsGreenAgainOnceEveryOneOfItsValuesIsSetByHand) {
  launcher_->select_tab("graphics");
  const std::string custom = "Custom (changed by hand)";
  EXPECT_EQ(frame().find(custom), std::string::npos) << "the defaults are High";
  // A reference into the Launcher's own state, so the edits below reach the next frame just as a
  // widget's would.
  tarvelo::viewer::GraphicsSettings& g = s().graphics;
  // Low's values one at a time, as their widgets set them: custom until the last one.
  const std::function<void()> by_hand[] = {
      [&] { g.shadow_distance = 150.0f; }, [&] { g.shadow_quality = 1024; }, [&] { g.shadow_cascades = 2; },
      [&] { g.shadow_cab = false; },       [&] { g.effect_ao = false; },     [&] { g.lamp_shadows = 0; },
      [&] { g.cloud_shadows = false; }};
  std::string log;
  for (std::size_t i = 0; i < std::size(by_hand); ++i) {
    by_hand[i]();
    log = frame();
    // There are seven edits: the custom text must show after i = 0 to 5 and be gone after i = 6,
    // when every value equals Low's.
    EXPECT_EQ(log.find(custom) != std::string::npos, i + 1 < std::size(by_hand)) << "value " << i;
  }
  EXPECT_NE(log.find(tarvelo::viewer::quality_preset_description(0)), std::string::npos) << log;
  EXPECT_EQ(tarvelo::viewer::matching_quality_preset(g), 0);
  EXPECT_EQ(tarvelo::viewer::read_graphics_settings(), g) << "each value saved by its frame";
}

// "From the Wine registry" finds the RTS folder that a compatibility prefix's registry names and reads
// it; a prefix that names none, or no prefix, leaves the folder and shows the tab's warning.
TEST_F(MenuWindowTest, TheRegistryButtonReadsTheFolderAPrefixNamesOrWarns) {
  const std::string warning =
      "The Wine prefix's registry names no RTS folder with ROUTES (Microsoft Games\\Train Simulator\\1.0, "
      "Path).";
  launcher_->select_tab("settings");
  frame();
  const tarvelo::test_support::CompatibilityPrefix prefix;
  const fs::path installed = prefix.make_folder("Program Files (x86)/Microsoft Games/Train Simulator", true);
  // Backslashes are escaped twice, once for C++ and once for the registry file: four here are two
  // in the file and one in the path that is read.
  prefix.write_registry(
      tarvelo::test_support::registry_head() +
      tarvelo::test_support::registry_key(
          "Software\\\\Wow6432Node\\\\Microsoft\\\\Microsoft Games\\\\Train Simulator\\\\1.0",
          "\"Path\"=\"C:\\\\Program Files (x86)\\\\Microsoft Games\\\\Train Simulator\\\\\""));
  click_game_button("From the Wine registry");
  // Both sides are resolved first, so a root that reaches the same folder through a link or
  // another spelling still matches.
  EXPECT_EQ(fs::weakly_canonical(s().root), fs::canonical(installed));
  EXPECT_FALSE(s().registry_has_no_root);
  EXPECT_EQ(tarvelo::viewer::read_setting("root"), s().root.string()) << "a folder with ROUTES is kept";
  EXPECT_EQ(frame().find(warning), std::string::npos);

  // A registry that is no text, then none at all: the folder stays and the warning shows.
  const fs::path kept = s().root;
  // The literal is split after \x7f because E is a hex digit and would be taken into the escape.
  // The length of 7 is given since the text holds zero bytes, at which a plain C string would end.
  prefix.write_registry(
      std::string("\x7f"
                  "ELF\x01\0\0",
                  7));
  for (const bool with_prefix : {true, false}) {
    // The second round points the process at a folder that was never made. It has to come last,
    // because the loop does not set the variable back.
    if (!with_prefix) setenv("WINEPREFIX", (prefix.path() / "gone").c_str(), 1);
    click_game_button("From the Wine registry");
    EXPECT_EQ(s().root, kept) << with_prefix;
    EXPECT_TRUE(s().registry_has_no_root) << with_prefix;
    EXPECT_NE(frame().find(warning), std::string::npos) << with_prefix;
  }
  // A read that finds ROUTES takes the warning away.
  launcher_->read_root_edit();
  EXPECT_FALSE(s().registry_has_no_root);
}

}  // namespace
