// The keys help in a headless interface frame: the key labels of each layout in both languages, the
// keypad-only row, and a table that is not begun.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "headless_ui.h"
#include "tarvelo/viewer/shell/panels/keys_help.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/shell/window/window_input.h"

namespace {

using namespace tarvelo::viewer;

struct KeysHelp : ::testing::Test {
  void TearDown() override {
    set_language(0);
    set_no_keypad_layout(false);
  }
  tarvelo::viewer::testing::HeadlessUi ui;
  std::string drawn() {
    return ui.frame([] { draw_keys_help(); });
  }
};

// The logged line that holds the text, "" when none does.
std::string line_with(const std::string& log, const std::string& text) {
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return line;
  return "";
}

TEST_F(KeysHelp, EachLayoutLabelsTheKeypadKeysInBothLanguages) {
  struct Case {
    bool no_keypad;
    std::uint8_t language;
    const char* layout;
    const char* open_window;
    const char* lean_out;
    const char* car_menu;
    const char* flashlight;
    const char* tape;
  };
  for (const Case& c : {
           Case{false, 1, "RTS (Num0 / Num1)", "Num0", "Num1", "Num3", "Num2", "Ctrl+Num5"},
           Case{false, 0, "RTS (Num0 / Num1)", "Num0", "Num1", "Num3", "Num2", "Ctrl+Num5"},
           Case{true, 1, "Tarvelo (no numeric keypad)", "'-'", "'='", "'`'", "Shift+'`'", "Ctrl+'`'"},
           Case{true, 0, "Tarvelo (no numeric keypad)", "«-»", "«=»", "«Ё»", "Shift+«Ё»", "Ctrl+«Ё»"},
       }) {
    SCOPED_TRACE(std::string(c.layout) + (c.language ? ", English" : ", Russian"));
    set_no_keypad_layout(c.no_keypad);
    set_language(c.language);
    const std::string log = drawn();
    EXPECT_NE(log.find(trf("Key layout: %s (Settings, \"Keys\").", tr(c.layout))), std::string::npos) << log;
    for (const auto& [key, action] :
         {std::pair{c.open_window, "open the window"}, std::pair{c.lean_out, "lean out"},
          std::pair{c.car_menu, "the car menu at the coupling or bogie under the cursor (outside)"},
          std::pair{c.flashlight, "the flashlight on / off"},
          std::pair{
              c.tape,
              "the tape (RTS_TAPES, read by RTS's lenta.xls): start on the locomotive driven / stop"}}) {
      const std::string line = line_with(log, tr(action));
      EXPECT_NE(line.find(key), std::string::npos) << action << ": " << line;
    }
    // Only the RTS layout has a key for choosing the locomotive the tape records.
    const std::string num5 = line_with(log, tr("which locomotive the tape records"));
    if (c.no_keypad) {
      EXPECT_EQ(num5, "");
      EXPECT_EQ(log.find("Num5"), std::string::npos) << log;
    } else {
      EXPECT_NE(num5.find("Num5"), std::string::npos) << num5;
    }
    // Key names stay as they are; a few key texts are words and are translated.
    EXPECT_NE(line_with(log, tr("the inspector: the map's objects and their properties")).find("F12"),
              std::string::npos);
    EXPECT_NE(line_with(log, tr("walk, run, slower")).find(tr("Arrows, Shift, End")), std::string::npos);
  }
}

// The help says where each key works and which key brakes, in both languages: the free camera's keys
// sit under their own heading (they do nothing in the cab and the F3 views), "]" is the brake, and the
// Track control window has a key that a Linux desktop passes on.
TEST_F(KeysHelp, TellsWhereTheKeysWorkAndWhichKeyBrakes) {
  for (const std::uint8_t language : {std::uint8_t{1}, std::uint8_t{0}}) {
    SCOPED_TRACE(language ? "English" : "Russian");
    set_language(language);
    const std::string log = drawn();
    const std::size_t free_heading = log.find(tr("Free camera (outside the cab and the F3 views)"));
    const std::size_t every_heading = log.find(tr("Every view"));
    ASSERT_NE(free_heading, std::string::npos) << log;
    ASSERT_NE(every_heading, std::string::npos) << log;
    for (const char* action : {"move the free camera", "free / orbit camera", "down / up",
                               "the camera follows the train, behind and above its front"}) {
      const std::size_t at = log.find(tr(action));
      EXPECT_TRUE(at > free_heading && at < every_heading) << action;
    }
    const std::string brake = line_with(
        log,
        tr("brake: the driver's brake valve (395) one position on, from running: lap, lap with feed, EP "
           "service (brakes only with EP on), service; four presses from running, a fifth is emergency"));
    EXPECT_NE(brake.find("]"), std::string::npos) << log;
    // B rings the bell, as the Train window says; the engine has no whistle key.
    EXPECT_NE(line_with(log, tr("bell on / off")).find("B"), std::string::npos) << log;
    const std::string track_control =
        line_with(log, tr("the Track control window (a Linux desktop keeps Ctrl+Alt+F7)"));
    EXPECT_NE(track_control.find("Ctrl+Shift+F7"), std::string::npos) << log;
  }
}

// In a collapsed window no table begins: the help adds no row to a table that is not there (the
// interface would crash on it) and leaves no table open.
TEST_F(KeysHelp, ATableNotBegunDrawsNoRows) {
  for (const bool collapsed : {false, true}) {  // a new window draws its first frame in any case
    ImGui::NewFrame();
    ImGui::SetNextWindowCollapsed(collapsed);
    ImGui::Begin("collapsed");
    ImGui::End();
    ImGui::Render();
  }
  ImGui::NewFrame();
  ImGui::SetNextWindowCollapsed(true);
  ASSERT_FALSE(ImGui::Begin("collapsed"));
  EXPECT_FALSE(begin_keys_table("Every view", "##controls_world"));
  draw_keys_help();
  EXPECT_EQ(ImGui::GetCurrentContext()->CurrentTable, nullptr);
  ImGui::End();
  ImGui::Render();
  // The same help in an open window draws its rows.
  EXPECT_NE(line_with(drawn(), tr("look around")), "");
}

}  // namespace
