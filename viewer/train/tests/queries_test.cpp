// The view's small answers: wide names as UTF-8, the rail condition from the setting and the
// weather, and the distances that decide what is near.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <utility>

#include <glm/vec4.hpp>

#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/text/utf8_text.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

TEST(Utf8Text, PairsJoinAndLoneSurrogatesBecomeTheReplacementCharacter) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"Маршрут", "\xD0\x9C\xD0\xB0\xD1\x80\xD1\x88\xD1\x80\xD1\x83\xD1\x82"},
      {u"\U0001F682", "\xF0\x9F\x9A\x82"},
      {std::u16string(1, char16_t(0xD83D)) + u"a",
       "\xEF\xBF\xBD"
       "a"},                                                          // high alone
      {u"a" + std::u16string(1, char16_t(0xDE82)), "a\xEF\xBF\xBD"},  // low alone
      {std::u16string{char16_t(0xDE82), char16_t(0xD83D)}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {u"", ""},
  };
  for (const auto& [wide, utf8] : cases) EXPECT_EQ(to_utf8_text(wide), utf8);
}

TEST(TrainViewQueries, RailConditionFollowsTheSettingAndTheWeather) {
  testing::DemoView demo;
  // setting, weather (0 clear, 1 snow, 2 rain), code
  const std::tuple<int, int, int> cases[] = {{0, 2, 0}, {1, 0, 1}, {1, 2, 2}, {1, 1, 3}, {2, 2, 1}, {3, 0, 2},
                                             {4, 0, 3}, {5, 0, 4}, {6, 0, 5}, {9, 0, 5}, {-1, 0, 5}};
  for (const auto& [setting, weather, code] : cases) {
    demo.view->settings.set_rail_setting_for_tests(setting);
    demo.view->day.set_season_weather(demo.view->day.season(), static_cast<std::uint8_t>(weather));
    EXPECT_EQ(demo.view->rail_condition_code(), code) << setting << " " << weather;
  }
}

TEST(TrainViewQueries, DistancesLookAtTheEndsOfTrainsOnTheGround) {
  testing::DemoView demo;
  EXPECT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  EXPECT_NE(demo.place("Demo_Light", 600), 0u);
  const TrainModel& view = *demo.view;
  const TrainModel::Unit& player = view.player_unit();
  const TrainModel::Unit& other = view.units[1];
  EXPECT_EQ(view.distance_from_player(player), 0.0f);
  // The player's front stands at 300 m up node 2; the other train's rear about 600 m up less
  // its length.
  const float front = static_cast<float>(player.current_positions[0][0].z);
  const float other_rear = static_cast<float>(other.current_positions.back()[1].z);
  EXPECT_NEAR(view.distance_from_player(other), other_rear - front, 0.01);
  // Height does not count; a point beside the line is as far as it lies sideways.
  EXPECT_NEAR(view.distance_to_unit(other, {30.0f, 500.0f, other_rear}), 30.0f, 0.01);
  TrainModel::Unit unplaced;
  EXPECT_EQ(view.distance_to_unit(unplaced, {1000.0f, 0.0f, 0.0f}), 0.0f);
  EXPECT_EQ(view.distance_from_player(unplaced), 0.0f);
}

// Without a driven car chosen, the driven car is the first engine, wherever it stands.
TEST(TrainViewQueries, TheDrivenCarIsTheFirstEngineWhenNoneIsChosen) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  view.units.emplace_back();
  TrainModel::Unit& unit = view.units.back();
  ASSERT_EQ(
      view.build_unit_cars("wagon first", {testing::entry("DemoBoxcar"), testing::entry("DemoLoco", true)},
                           unit, view.consists.definitions_for_tests()),
      "");
  unit.role = kRoleDriven;
  view.cabs.set_driven_car_for_tests(-1);
  EXPECT_EQ(view.driven_car_index(), 1);
  unit.role = kRoleStanding;
  EXPECT_EQ(view.driven_car_index(), -1);
}

// The line names each Unit by its role, and only engines get their power segment; a train
// without cars reports standing still, and one without a traffic driver a driver value of -1.
TEST(TrainReports, UnitsAreNamedByRoleAndOnlyEnginesReportTheirPower) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  EXPECT_EQ(view.status_line(), "0 light glows, 0 beams, 0 cab lamps");
  ASSERT_NE(demo.place("Demo_Light", 600), 0u);
  view.units.emplace_back();
  TrainModel::WagonStore store;
  ASSERT_EQ(view.build_unit_cars("empty", {}, view.units.back(), store), "");
  view.units.back().name = "empty";
  for (const auto& [role, word] : {std::pair{0, "driven"}, {1, "ai"}, {5, "standing"}}) {
    view.units.back().role = static_cast<std::uint8_t>(role);
    // The flat wagon behind the engine has no power segment.
    EXPECT_EQ(
        view.status_line(),
        std::string("0 light glows, 0 beams, 0 cab lamps; demo light engine #1 (driven, 2 cars): lights 0, "
                    "car 1 panto 0x0 line 0 V 0 A heat 0 cables 0x0; empty (") +
            word + ", 0 cars): lights 0; screen labels with a text 0, shown 0, shown in part 0:");
  }
  const std::vector<TrainSummary> summaries = view.train_summaries();
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[1].speed, 0.0);
  EXPECT_EQ(summaries[1].cars, 0u);
  EXPECT_EQ(summaries[1].role, 5);
  EXPECT_EQ(summaries[0].driver_value, -1.0f);
}

// A Unit counts its cars' lights that are lit at all, however dim.
TEST(TrainReports, TheLightsOfAUnitAreThoseLitAtAll) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  auto& cars = view.player_unit().cars;
  cars[0].light_states.resize(3);
  cars[0].light_states[0].level = 1.0f;
  cars[0].light_states[2].level = 0.01f;
  cars[4].light_states.resize(1);
  cars[4].light_states[0].level = 0.5f;
  EXPECT_NE(view.status_line().find("; demo goods #1 (driven, 5 cars): lights 3,"), std::string::npos)
      << view.status_line();
}

// The DLL set's segment: its world's items by where they lie, the signals of the three lists
// with a signal unit or without, and the engineer on a car's exterior as off; a set with no
// consist has no train on the host and no player car.
TEST(TrainReports, TheDllSegmentCountsTheSetsWorldAndItsHostTrains) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  EXPECT_EQ(view.status_line().find("; dll"), std::string::npos);
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
  trainplugin::LegacyWorld& world = view.dlls.set_for_tests()->world;
  for (const std::uint16_t where : std::initializer_list<std::uint16_t>{1, 1, 1, 4, 2, 2})
    world.items_ahead.push_back({10.0f, 0.0f, where, 0, 0});
  dllhost::SignalRecord signal{};
  signal.signal_unit = -1;
  world.signals[0] = {signal};  // the next signal is none of the three
  world.signals[1] = {signal, signal};
  signal.signal_unit = 3;
  world.signals[2] = {signal};
  world.signals[3] = {signal};
  view.dlls.set_searched_for_tests(5012.4, 812.6);
  view.cabs.set_driven_car_for_tests(0);
  view.cabs.set_viewed_car_for_tests(2);
  view.engineer.state_for_tests().mode = kEngineerOnCar;
  const std::string line = view.status_line();
  const std::size_t at = line.find("; dll items");
  ASSERT_NE(at, std::string::npos) << line;
  EXPECT_EQ(
      line.substr(at, line.find("; screen labels") - at),
      "; dll items 3 ahead 1 under 2 behind (searched 5012 / 813 m, asked 0 m), alsn signals 4, 2 with an "
      "entry; dll player car 0, cab car 1, engineer off in car 3; dll host trains 0 ()");
  view.engineer.state_for_tests().mode = kEngineerOnGround;
  EXPECT_NE(view.status_line().find(", engineer outside in car 3;"), std::string::npos);
}

// The neighbouring cabs named for the passage doors: loaded or not, seen through a doorway or
// not drawn, and whether the line of sight to the car's middle passes the opening.
TEST(TrainReports, NextRoomsTellWhetherTheirDoorwayIsSeenThrough) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_NE(demo.place("Demo_Goods", 300, kRoleDriven), 0u);
  const TrainModel::Unit& unit = view.player_unit();
  auto cab = std::make_unique<CabView>();
  cab->path = *core::VirtualPath::parse("TRAINS/TRAINSET/DemoBoxcar/cab.s");
  cab->bound = true;
  view.cabs.keep(unit.cars[1].id, std::move(cab));
  const CarPose pose = view.car_pose(unit, 1, true);
  ASSERT_TRUE(pose.valid);
  const glm::vec3 middle(pose.model * glm::vec4(0.0f, 0.0f, 2.8f, 1.0f));
  view.frame.look(view.frame.camera_forward(), middle + glm::vec3(10.0f, 0.0f, 0.0f));
  // Car 3 has no cab view and is left out; 99 is no car of the train.
  const std::vector<std::uint32_t> looked_for{unit.cars[1].id, unit.cars[3].id, 99};
  view.door_views.set_for_tests({}, {}, looked_for);
  EXPECT_EQ(
      view.status_line().substr(view.status_line().find("; next rooms")),
      "; next rooms car 2 TRAINS/TRAINSET/DemoBoxcar/cab.s loaded (not drawn: the door shut, or not looked "
      "at), doorways 0");
  for (const auto& [shift, seen] : {std::pair{0.0f, "seen through"}, {1.0f, "NOT seen through"}}) {
    DoorView opening{};
    const glm::vec3 centre = middle + glm::vec3(5.0f, 0.0f, shift);
    std::copy_n(&centre.x, 3, opening.begin());
    opening[5] = 1.0f;  // across: along z
    opening[7] = 1.0f;  // up
    opening[9] = 0.4f;
    opening[10] = 1.0f;
    opening[11] = 0.5f;
    opening[12] = 1.5f;
    view.door_views.set_for_tests({{1, 0}}, {opening}, looked_for);
    const std::string line = view.status_line();
    EXPECT_EQ(
        line.substr(line.find("; next rooms")),
        std::string("; next rooms car 2 TRAINS/TRAINSET/DemoBoxcar/cab.s loaded seen through its doorway "
                    "(doorway ") +
            (shift == 0 ? "5.00" : "5.10") +
            " m from the eye, 0.80 x 2.00 m, the gangway 0.50 .. 1.50 m beyond; its middle " + seen +
            " it), doorways 1")
        << shift;
  }
}

// Both consist folders through their sub-folders, case-blind by the path after "TRAINS/", so
// CONSISTS comes before CONSISTS_RTS; only names that end in ".con" in any case.
TEST(TrainViewQueries, TheConsistListIsGatheredOnceAndTheDialogStartsBesideItsFirstFile) {
  const std::filesystem::path root = testing::demo_root().copy("consist-list");
  const std::string con = testing::consist_text("X", {{"DemoLoco", "DemoLoco", true, 0}});
  test_support::write_file(root / "TRAINS" / "CONSISTS" / "deep" / "er" / "b_Deep.CON", con);
  test_support::write_file(root / "TRAINS" / "CONSISTS" / "a_notes.con.txt", con);
  test_support::write_file(root / "TRAINS" / "CONSISTS_RTS" / "A_Rts.con", con);
  test_support::write_file(root / "TRAINS" / "CONSISTS" / ".con", con);  // no name before it
  // 32 folders below a consist folder a consist is not looked for.
  std::filesystem::path deep = root / "TRAINS" / "CONSISTS" / "z";
  for (int i = 0; i < 31; ++i) deep /= "d";
  test_support::write_file(deep / "Too_Deep.con", con);
  test_support::write_file(deep.parent_path() / "Deep_Enough.con", con);
  std::string thirty_down;
  for (int i = 0; i < 30; ++i) thirty_down += "d/";
  testing::DemoView demo(root);
  TrainModel& view = *demo.view;
  const std::vector<std::string> expected = {
      "TRAINS/CONSISTS/deep/er/b_Deep.CON", "TRAINS/CONSISTS/Demo_Goods.con",
      "TRAINS/CONSISTS/Demo_Light.con", "TRAINS/CONSISTS/z/" + thirty_down + "Deep_Enough.con",
      "TRAINS/CONSISTS_RTS/A_Rts.con"};
  EXPECT_EQ(view.consist_list(), expected);
  test_support::write_file(root / "TRAINS" / "CONSISTS" / "Late.con", con);
  EXPECT_EQ(view.consist_list(), expected);  // not gathered again

  const std::filesystem::path folder = view.consist_dialog_folder();
  EXPECT_TRUE(std::filesystem::is_regular_file(folder / "b_Deep.CON")) << folder;
}

}  // namespace
}  // namespace tarvelo::viewer
