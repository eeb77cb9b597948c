// The windows' texts: numbers that are no numbers, the kilometre post, distances, pages, the car
// flags, the driver's valve, the consist list and the start state; then the car, limits and
// trains windows in a headless interface frame over the demo's goods train, with content names
// that look like formats, and a situation file that cannot be deleted.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "../train_view_fixture.h"
#include "headless_ui.h"
#include "tarvelo/simulation/trains/train_car.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/settings/control_settings.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/menu/car_menu.h"
#include "tarvelo/viewer/train/windows/window_text.h"

namespace tarvelo::viewer {
namespace {

// Calls the text helpers with edge values, then draws whole windows and searches the text that
// each frame returns. The window tests share a fixture with a placed goods train of five cars and
// a headless interface: they change the model directly, draw a frame and look for words in the
// result. State outlives a frame, so the steps within a test build on each other and their order
// matters. The expected wording is that of language 1, set by the fixture and by the text tests
// that need it.
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(WindowText, ValuesFillOnlyTheFormatAndNumbersThatAreNoNumbersShowADash) {
  set_language(1);
  // The name's own percent signs must come out unread: only the first argument is a format, and
  // values are put in as they are.
  EXPECT_EQ(window_format("%2zu %s%s", {std::size_t{3}, "%n%s%d", " (turned)"}), " 3 %n%s%d (turned)");
  EXPECT_EQ(window_format("Limit %.0f km/h", {kNan}), "Limit - km/h");
  EXPECT_EQ(window_format(" [HANDBRAKE %d%%]", {std::numeric_limits<float>::infinity()}), " [HANDBRAKE -%]");
  // A fraction given to %d is cut, not rounded: 47.9 gives 47.
  EXPECT_EQ(window_format(" [HANDBRAKE %d%%]", {47.9f}), " [HANDBRAKE 47%]");
  EXPECT_EQ(window_format("%02zu", {std::size_t{7}}), "07");
  EXPECT_EQ(window_format("%.2f and %s", {1.234}), "1.23 and ") << "a missing value leaves nothing";

  // At ordinate 12.45 km: km 12, picket 5; the page's km cuts to the hundredth.
  EXPECT_EQ(kilometre_post_line(12.45), "km 12  pk 5  (12.450)");
  EXPECT_EQ(kilometre_post_line(7.0), "km 7  pk 1  (7.000)");
  // Pickets are hundred-metre steps counted from 1, so a whole kilometre is picket 1 and the 990
  // metres here fall in picket 10.
  EXPECT_EQ(kilometre_post_line(3.99), "km 3  pk 10  (3.990)");
  EXPECT_EQ(kilometre_post_line(std::nullopt), "km -");
  EXPECT_EQ(kilometre_post_line(kNan), "km -");
  EXPECT_EQ(kilometre_text(12.45), "12.45");
  EXPECT_EQ(kilometre_text(12.459), "12.45");
  EXPECT_EQ(kilometre_text(std::nullopt), "-");
  EXPECT_EQ(distance_text(1000.0, "in %.2f km", "in %.0f m"), "in 1.00 km");
  EXPECT_EQ(distance_text(999.0, "in %.2f km", "in %.0f m"), "in 999 m");
  // NaN is not at least 1000, so it takes the metre wording, with a dash for the number.
  EXPECT_EQ(distance_text(kNan, "in %.2f km", "in %.0f m"), "in - m");

  // 31 cars: pages 1-15, 16-30 and 31-31.
  const std::pair<std::size_t, std::size_t> pages[] = {{0, 1}, {15, 16}, {30, 31}};
  const std::pair<std::size_t, std::size_t> shown[] = {{1, 15}, {16, 30}, {31, 31}};
  for (std::size_t i = 0; i < 3; ++i) {
    // Takes the zero-based index of the first car and gives a range counted from 1. The last page
    // would run to 45 but stops at the train's 31 cars.
    const CarPageRange range = car_page_range(pages[i].first, 31);
    EXPECT_EQ(std::pair(range.first, range.last), shown[i]);
  }

  EXPECT_STREQ(brake_valve_name(1), "II running");
  EXPECT_STREQ(brake_valve_name(6), "VI emergency");
  // Positions past the named ones, up to the largest byte, must give a placeholder and not read
  // beyond the names.
  EXPECT_STREQ(brake_valve_name(7), "?");
  EXPECT_STREQ(brake_valve_name(255), "?");
}

TEST(WindowText, CarFlagsFollowTheirOrderAndLeaveOutTheLesserOfAPair) {
  set_language(1);
  simulation::TrainCar car;
  car.chocks = simulation::car_flags::kChockFront | simulation::car_flags::kChockRear;
  // Sliding is set together with a skid distance, and fire together with a hot shoe: the text must
  // show only the graver one, so neither "slid" nor "smouldering" appears.
  car.shoes[0].sliding = true;
  car.skid_distance = 3;
  car.shoes[1].on_fire = true;
  car.shoe_kind = {4, 4};
  car.shoes[1].temperature = 300;
  car.hand_brake = 0.5f;
  car.valve_flags = simulation::car_flags::kReleaseValve;
  EXPECT_EQ(car_flags_text(car, {.tape = true, .dll_brake_kn = std::nullopt}),
            " [TAPE] [HANDBRAKE 50%] [CHOCKS front and rear] [WHEEL SLIDE] [SHOES ON FIRE] [shoes +300 K] "
            "[RELEASE VALVE OPEN]");
  simulation::TrainCar quiet;
  quiet.chocks = simulation::car_flags::kChockRear;
  quiet.skid_distance = 0.5f;  // shown from half a metre on, as a whole number
  quiet.shoe_kind = {4, 1};
  quiet.shoes[0].temperature = 250;
  quiet.shoes[0].wetness = 0.5f;
  // Every ordering comparison with NaN is false, so a plain check for a value above zero would
  // hide this brake. It has to appear, with a dash.
  quiet.hand_brake = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(car_flags_text(quiet, {}),
            " [HANDBRAKE -%] [CHOCK rear] [slid 0 m] [shoes wet] [shoes smouldering] [shoes +250 K]");
  EXPECT_EQ(car_flags_text(simulation::TrainCar{}, {}), "");
  // A DLL's brake from half a kilonewton on, either way.
  EXPECT_EQ(car_flags_text(simulation::TrainCar{}, {.tape = false, .dll_brake_kn = 0.49f}), "");
  // The size decides whether the brake is shown and the sign is kept: -12.4 passes the half
  // kilonewton and prints as -12.
  EXPECT_EQ(car_flags_text(simulation::TrainCar{}, {.tape = false, .dll_brake_kn = -12.4f}),
            " [DLL brake -12 kN]");
}

TEST(WindowText, TheConsistListFiltersAndNamesTheFolderOfATwin) {
  const std::vector<std::string> files = {"TRAINS/CONSISTS/Alpha.con", "TRAINS/CONSISTS/Goods.con",
                                          "TRAINS/CONSISTS_RTS/Goods.con", "TRAINS/CONSISTS/Local.con"};
  const auto texts = [&](std::string_view filter, std::size_t limit = 300) {
    std::vector<std::string> out;
    // The index is the place in the full file list, not in the filtered one: "gOOd" gives 1 and 2.
    // A choice made in a filtered list therefore still points at the right file.
    for (const ConsistItem& item : consist_items(files, filter, limit))
      out.push_back(std::to_string(item.index) + " " + item.text);
    return out;
  };
  EXPECT_EQ(texts(""), (std::vector<std::string>{"0 Alpha.con", "1 Goods.con  (TRAINS/CONSISTS)",
                                                 "2 Goods.con  (TRAINS/CONSISTS_RTS)", "3 Local.con"}));
  // Letter case does not matter, and the folder still follows each twin's name.
  EXPECT_EQ(texts("gOOd"), (std::vector<std::string>{"1 Goods.con  (TRAINS/CONSISTS)",
                                                     "2 Goods.con  (TRAINS/CONSISTS_RTS)"}));
  EXPECT_TRUE(texts("nothing like it").empty());
  EXPECT_TRUE(texts("Alpha.con and more").empty()) << "a filter longer than every name";
  EXPECT_EQ(texts("", 2).size(), 2u);
  std::vector<std::string> many;
  for (int i = 0; i < 400; ++i) many.push_back("TRAINS/CONSISTS/c" + std::to_string(1000 + i) + ".con");
  // Without a limit argument the list stops at 300 of the 400 files.
  EXPECT_EQ(consist_items(many, "").size(), 300u);

  // Running is stored as -1; cold 0, on 1; any other value shows as running.
  EXPECT_EQ(start_state_of_item(0), -1);
  EXPECT_EQ(start_state_of_item(1), 0);
  EXPECT_EQ(start_state_of_item(2), 1);
  EXPECT_EQ(start_state_item(-1), 0);
  EXPECT_EQ(start_state_item(2), 0);
  EXPECT_EQ(start_state_item(1), 2);
}

TEST(WindowText, ASituationThatCannotBeDeletedIsNotReportedDeleted) {
  set_language(1);
  const test_support::TempDir dir("tarvelo-situation-delete");
  const std::filesystem::path file = dir / "run.situation";
  // The unnamed stream closes at the end of this statement, so the file is written and no longer
  // held open when it is deleted.
  std::ofstream(file) << "x";
  EXPECT_EQ(delete_situation_file(file, "run"), "situation run deleted");
  EXPECT_FALSE(std::filesystem::exists(file));
  const std::string again = delete_situation_file(file, "run");
  // rfind with position 0 can match only at the start, so this asks whether the message begins
  // with the text. The file is already gone, a case in which std::filesystem::remove returns false
  // without setting an error.
  EXPECT_EQ(again.rfind("situation run: cannot delete: ", 0), 0u) << again;
  EXPECT_GT(again.size(), std::string("situation run: cannot delete: ").size());
  // A folder in its place is not removed either.
  std::filesystem::create_directories(dir / "held.situation/inside");
  EXPECT_EQ(delete_situation_file(dir / "held.situation", "held").rfind("situation held: cannot delete: ", 0),
            0u);
}

// The windows over the demo's goods train, with a wagon named like a format.
struct WindowsView : testing::DemoView {
  // A gtest ASSERT cannot be used in a constructor, so the id is stored and each test checks that
  // it is not 0 before using the train.
  WindowsView() {
    set_language(1);
    train = place("Demo_Goods", 300, kRoleDriven);
  }
  std::string frame(void (TrainModel::*draw)()) {
    return ui.frame([&] { (view->*draw)(); });
  }
  std::string info_frame() {
    return ui.frame([&] { view->windows.draw_info_windows(*view); });
  }
  std::uint64_t train = 0;
  // As a member of the derived struct it is built after the demo view and destroyed before it.
  testing::HeadlessUi ui;
};

TEST(InfoWindows, NamesLikeFormatsAreShownAsTheyAre) {
  WindowsView w;
  ASSERT_NE(w.train, 0u);
  // In a printf format %n writes through a pointer argument and %s reads one. A name used as the
  // format would therefore touch memory nobody passed, where a name passed as a value is just
  // printed.
  for (ViewCar& car : w.view->player_unit().cars)
    if (car.file_as_written == "DemoBoxcar") car.file_as_written = "%n%n%s%s";
  w.view->player_unit().name = "Goods %n%s";
  w.view->windows.open_car_info(false);
  const std::string page = w.info_frame();
  EXPECT_TRUE(has(page, "%n%n%s%s | 20.0")) << page;
  const std::string trains = w.frame(&TrainModel::draw_trains_window);
  EXPECT_TRUE(has(trains, "Goods %n%s: 5 cars, ")) << trains;
  EXPECT_TRUE(has(trains, " 2 %n%n%s%s")) << trains;
}

TEST(InfoWindows, NumbersThatAreNoNumbersPrintADash) {
  WindowsView w;
  ASSERT_NE(w.train, 0u);
  // The train gives its cars out as const, so the cast lets the test put bad readings straight
  // into the second car. Its row, 02, must still be printed along with the whole train's line.
  auto& car = const_cast<simulation::TrainCar&>(w.view->player_unit().train->cars()[1]);
  car.hand_brake = std::numeric_limits<float>::quiet_NaN();
  car.brake_force = std::numeric_limits<float>::infinity();
  w.view->windows.open_car_info(false);
  const std::string page = w.info_frame();
  EXPECT_TRUE(has(page, " [HANDBRAKE -%]")) << page;
  EXPECT_TRUE(has(page, "| 02 |")) << page;
  EXPECT_TRUE(has(page, "whole train, 5 cars")) << page;
}

TEST(InfoWindows, TheCarPickOffersTheFourPartsOfThePickedCar) {
  WindowsView w;
  ASSERT_NE(w.train, 0u);
  w.view->windows.open_car_info(false);
  // Cars are indexed from 0 here and counted from 1 on screen: index 2 is shown as "car 3".
  w.view->windows.pick_car(w.train, 2);
  const std::string popup = w.info_frame();
  for (const char* part : {"car 3", "Bogie towards the train's head", "Bogie towards the train's tail",
                           "Coupling towards the head", "Coupling towards the tail"})
    EXPECT_TRUE(has(popup, part)) << part << "\n" << popup;
  // Showing the popup chooses nothing yet; only a click on a line sets the menu's target.
  EXPECT_FALSE(w.view->car_menu.target());

  // A click on each choice: the mouse over its line, down, then up.
  const struct {
    int line;
    std::uint8_t kind, end;
  } choices[] = {{1, CarPart::kBogie, CarPart::kFront},
                 {2, CarPart::kBogie, CarPart::kRear},
                 {3, CarPart::kCoupling, CarPart::kFront},
                 {4, CarPart::kCoupling, CarPart::kRear}};
  for (const auto& c : choices) {
    // Clears the target left by the previous choice, so that the check below can pass only through
    // this round's click.
    w.view->car_menu.close();
    w.view->windows.pick_car(w.train, 2);
    // The popup must be drawn once before it is on ImGui's stack with a position to aim at.
    w.info_frame();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    ASSERT_FALSE(g.OpenPopupStack.empty());
    const ImGuiWindow* open_popup = g.OpenPopupStack.back().Window;
    ASSERT_NE(open_popup, nullptr);
    const float line = ImGui::GetTextLineHeightWithSpacing();
    // Aims at the middle of the line: choice 3 lies 3.5 line heights below the top padding.
    const ImVec2 at(open_popup->Pos.x + 30.0f,
                    open_popup->Pos.y + g.Style.WindowPadding.y + line * (static_cast<float>(c.line) + 0.5f));
    ImGuiIO& io = ImGui::GetIO();
    // Each mouse state gets a frame of its own: ImGui has to see the pointer over the item, then
    // the press, then the release that completes the click.
    for (const bool down : {false, true, false}) {
      io.AddMousePosEvent(at.x, at.y);
      io.AddMouseButtonEvent(0, down);
      w.info_frame();
    }
    ASSERT_TRUE(w.view->car_menu.target()) << c.line;
    EXPECT_EQ(w.view->car_menu.target()->kind, c.kind) << c.line;
    EXPECT_EQ(w.view->car_menu.target()->end, c.end) << c.line;
    EXPECT_EQ(w.view->car_menu.target()->car, 2u);
    EXPECT_EQ(w.view->car_menu.target()->train, w.train);
    EXPECT_FALSE(w.view->windows.car_picked()) << "the choice ends the request";
  }
}

// The prompt line shows the view's own hint before the engineer's, only while the key hints are
// on, someone is in the cab and the view is the normal one; the cargo text shows while it lasts.
TEST(InfoWindows, ThePromptLineAndTheCargoTextShowOnlyWhenTheyShould) {
  WindowsView w;
  ASSERT_NE(w.train, 0u);
  TrainModel& v = *w.view;
  // The hints are a setting outside the view, so the old value is kept and put back at the end.
  // The checks in between are EXPECTs, which do not leave the test early.
  const bool hints = key_hints();
  set_key_hints(true);
  v.engineer.state_for_tests().prompt = "Enter: sit down %n";
  EXPECT_EQ(w.frame(&TrainModel::draw_overlay), "") << "the engineer is off";
  v.engineer.state_for_tests().mode = kEngineerStanding;
  EXPECT_EQ(w.frame(&TrainModel::draw_overlay), "Enter: sit down %n");
  // The engineer's prompt is still set, so this shows which of the two wins.
  v.engineer_walk.set_boarding_prompt_for_tests("Enter: board");
  EXPECT_EQ(w.frame(&TrainModel::draw_overlay), "Enter: board");
  // Both prompts stay set from here on, so first the view and then the hints setting alone must
  // empty the line.
  v.car_views.set_for_tests(1);
  EXPECT_EQ(w.frame(&TrainModel::draw_overlay), "") << "the view from the first car";
  v.car_views.set_for_tests(0);
  set_key_hints(false);
  EXPECT_EQ(w.frame(&TrainModel::draw_overlay), "");
  set_key_hints(hints);

  v.car_menu.show_cargo("Coal %s, 60.0 t");
  v.car_menu.age_cargo_text(30.0f);
  EXPECT_FALSE(has(w.info_frame(), "Coal")) << "its time is up";
  // Showing the text again starts its time afresh, although the same text has just run out.
  v.car_menu.show_cargo("Coal %s, 60.0 t");
  EXPECT_TRUE(has(w.info_frame(), "Coal %s, 60.0 t"));
}

TEST(InfoWindows, TheTrainsWindowFollowsItsSettingsAndKeepsChoicesInTheirLists) {
  WindowsView w;
  ASSERT_NE(w.train, 0u);
  TrainModel& v = *w.view;
  ASSERT_TRUE(v.keyboard.handles());
  std::string text = w.frame(&TrainModel::draw_trains_window);
  EXPECT_TRUE(has(text, "Coupler sub-steps (RTS)")) << text;
  EXPECT_TRUE(has(text, "brake II running")) << text;
  v.settings.set_coupler_substeps(3);
  // 7 is past the named positions, so the window shows the question mark of brake_valve_name.
  v.keyboard.handles_for_tests()->valve_position = 7;
  v.keyboard.handles_for_tests()->reverser = -1;
  text = w.frame(&TrainModel::draw_trains_window);
  EXPECT_TRUE(has(text, "Coupler sub-steps (experimental)")) << text;
  EXPECT_TRUE(has(text, "reverser back  brake ?  independent")) << text;

  // With the tree nodes open: the cars with their buttons, and a choice of a situation deleted
  // from under it comes back into the shorter list.
  const auto opened = [&] {
    // ImGui keeps a tree node's open state as an integer under its id in the current window's
    // storage. The ids must be made inside the frame, before the drawing, to match those the nodes
    // look up.
    return w.ui.frame([&] {
      for (const char* node : {"Situations", "Cars and coupling", "Consist"})
        ImGui::GetStateStorage()->SetInt(ImGui::GetID(node), 1);
      v.draw_trains_window();
    });
  };
  ASSERT_EQ(v.save_situation("only"), "");
  // Only one situation is saved, so choice 4 lies outside the list and drawing must bring it back
  // to 0.
  v.windows.select_situation(4);
  text = opened();
  EXPECT_EQ(v.windows.selected_situation(), 0);
  EXPECT_TRUE(has(text, "only\n    [ Put the trains back ] [ Delete ]")) << text;
  EXPECT_TRUE(has(text, "     1 DemoLoco\n    [ uncouple here ]")) << text;
  // The last car has no coupling behind it, so no uncouple button stands between its name and the
  // push controls.
  EXPECT_TRUE(has(text, "     5 DemoFlat\n    Push gently")) << text;
  EXPECT_TRUE(has(text, "Demo_Goods.con")) << text;
  // Deleted on disk without telling the view: the next frame must notice and show the empty list.
  std::filesystem::remove(v.situations_folder() / "only.situation");
  text = opened();
  EXPECT_TRUE(has(text, "No saved situations on this route yet.")) << text;
}

TEST(InfoWindows, TheTrainNowTellsItsElectricEnginesAndTheOverheadLineOnAWiredRoute) {
  WindowsView w;
  ASSERT_NE(w.train, 0u);
  TrainModel& v = *w.view;
  EXPECT_FALSE(has(w.frame(&TrainModel::draw_trains_window), "Overhead line")) << "the demo has no wire";

  // Static because the electrification keeps its address, and the view, declared earlier, is
  // destroyed after this test's plain locals.
  static const formats::NodeElectrification wired{};
  v.electrification = std::make_unique<simulation::Electrification>(formats::Electrification{}, nullptr);
  v.electrification->node_entries[2] = &wired;
  auto& car = const_cast<simulation::TrainCar&>(v.player_unit().train->cars()[0]);
  const formats::WagonDefinition* diesel = car.type;
  // The definition is reached through a const pointer, so a copy is changed and the car is pointed
  // at it.
  formats::WagonDefinition electric = *diesel;
  ASSERT_TRUE(electric.engine);
  electric.engine->type = 0;
  electric.engine->max_line_current = 500;
  // 500 times 10 gives 5000, so the wire heat of 2500 set below reads as 50 %.
  electric.engine->line_current_burn_time = 10;  // a rating of 5000
  car.type = &electric;
  car.pantograph_current = 420;
  car.wire_heat = 2500;
  const struct {
    // Volts, then hertz: a frequency of 0 with a voltage means direct current, and no voltage at
    // all gets its own wording.
    std::array<float, 2> supply;
    const char* line;
  } supplies[] = {{{0, 0}, "Overhead line: no voltage (pantographs down, no wire or a dead section)"},
                  {{25000, 50}, "Overhead line: 25.0 kV AC 50 Hz"},
                  {{3000, 0}, "Overhead line: 3.00 kV DC"}};
  for (const auto& c : supplies) {
    v.line_supply.take(c.supply[0], c.supply[1], true);
    const std::string text = w.frame(&TrainModel::draw_trains_window);
    EXPECT_TRUE(has(text, "Car 1: line current 420 A, wire heat 50 %")) << text;
    EXPECT_TRUE(has(text, c.line)) << text;
  }
  car.wire_burnt = 1;
  car.wire_heat = 20;
  EXPECT_TRUE(has(w.frame(&TrainModel::draw_trains_window), "Car 1: the wire burnt, 40 s to cool"));
  // With no maximum current there is no rating to take a percentage of, so the heat is left out.
  // The line break in the expected text proves that nothing follows the current.
  electric.engine->max_line_current = 0;
  car.wire_burnt = 0;
  EXPECT_TRUE(has(w.frame(&TrainModel::draw_trains_window), "Car 1: line current 420 A\n"));
  // The copy is a local and dies before the view does, so the car must get its own definition
  // back.
  car.type = diesel;
}

TEST(InfoWindows, ATypedSituationNameStaysInTheSituationsFolder) {
  WindowsView w;
  ASSERT_NE(w.train, 0u);
  // Slash, backslash and colon could each lead out of the folder or name a drive, so each one
  // becomes an underscore.
  const std::string typed = "up/down\\side:away";
  w.view->windows.type_situation_name(typed);
  EXPECT_EQ(w.view->windows.save_typed_situation(*w.view), "situation up_down_side_away saved");
  EXPECT_TRUE(std::filesystem::exists(w.view->situations_folder() / "up_down_side_away.situation"));
  // The list gives names without the extension, and this must be the only one: the typed name made
  // no second file or folder entry.
  EXPECT_EQ(w.view->list_situations(), std::vector<std::string>{"up_down_side_away"});
  std::filesystem::remove(w.view->situations_folder() / "up_down_side_away.situation");
}

}  // namespace
}  // namespace tarvelo::viewer
