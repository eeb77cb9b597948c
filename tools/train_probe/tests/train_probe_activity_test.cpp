// The probe on the demo's stopping service: its trains put on the track, the activity world's
// questions about them, its traffic train and block point over the clock, the consist list and
// the places ahead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "probe_session.h"
#include "tarvelo/demo/consist_text.h"

#include <tarvelo/test_support/files.h>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::write_file;
using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;

class ProbeActivity : public DemoProbeSuite<ProbeActivity> {
 public:
  static constexpr const char* kDemo = "train-probe-activity-tests";
  static void prepare() {
    const std::string con = tarvelo::demo::consist_text("X", {{"DemoLoco", "DemoLoco", true, 0}});
    const fs::path trains = root_->root() / "TRAINS";
    write_file(trains / "CONSISTS" / "Deep" / "Deeper" / "Z.con", con);
    write_file(trains / "CONSISTS_RTS" / "Sub" / "A.CON", con);
    write_file(trains / "CONSISTS" / "x.con.bak", con);
  }

  // The service loaded at 10:00:00; the lines it printed.
  static std::vector<std::string> load(Session& s, const std::string& at = "10:00:00") {
    EXPECT_EQ(s.ask("clock " + at), "ok");
    std::vector<std::string> lines = s.lines("activity Demo_Service");
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(lines.empty() ? "" : lines.back(), "loaded");
    return lines;
  }

  // Numbers 2, 3 and 4 of "pose 1 X Y Z YAW FX FY FZ RX RY RZ": the car's middle; 6 to 8 its
  // front, 9 to 11 its rear.
  static std::vector<double> pose(Session& s, int unit, int car) {
    const std::vector<std::string> w =
        words(s.ask("pose " + std::to_string(unit) + " " + std::to_string(car)));
    EXPECT_EQ(w.size(), 12u);
    std::vector<double> out;
    for (std::size_t i = 2; i < w.size(); ++i) out.push_back(std::stod(w[i]));
    return out;
  }
};

TEST_F(ProbeActivity, TheConsistListTakesSubFoldersAndCapitalsButNoOtherEndings) {
  Session s = session();
  EXPECT_EQ(s.ask("consists"),
            "consists 4 TRAINS/CONSISTS/Deep/Deeper/Z.con TRAINS/CONSISTS/Demo_Goods.con "
            "TRAINS/CONSISTS/Demo_Light.con TRAINS/CONSISTS_RTS/Sub/A.CON");
}

TEST_F(ProbeActivity, EachStartUpConsistIsANewGenerationOfLabelNumbers) {
  Session s = session();
  ASSERT_EQ(s.ask("startup Demo_Goods"), "ok");
  EXPECT_THAT(s.ask("unit 0"), StartsWith("unit 0 train "));
  EXPECT_THAT(s.ask("unit 0"), HasSubstr(" role 0 placed 0 "));
  EXPECT_EQ(s.ask("unit 1"), "error no unit 1");
  const auto numbers = [&] {
    std::vector<std::string> out;
    for (const std::string& car : words(s.ask("cars 0"))) {
      const std::size_t a = car.find('/'), b = car.find('/', a + 1);
      if (a != std::string::npos)
        out.push_back(car.substr(a + 1, b - a - 1) + ":" + car.substr(b + 1, car.rfind('/') - b - 1));
    }
    return out;
  };
  // number:uid, the uid's low ten bits and the generation above bit 18.
  const std::vector<std::string> first = numbers();
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0], std::to_string(1 << 18) + ":0");
  EXPECT_EQ(first[3], std::to_string((1 << 18) | 3) + ":3");
  ASSERT_EQ(s.ask("startup Demo_Goods"), "ok");
  EXPECT_EQ(numbers()[3], std::to_string((2 << 18) | 3) + ":3");
  EXPECT_EQ(s.ask("startup Nope"), "error consist 'Nope': consist not found");
  EXPECT_EQ(numbers()[3], std::to_string((2 << 18) | 3) + ":3");
  EXPECT_EQ(s.ask("unit 1"), "error no unit 1");
}

TEST_F(ProbeActivity, LoadingTheServicePutsThePlayerShortOfTheHaltAndTheStaticTrainInTheSiding) {
  Session s = session();
  const std::vector<std::string> lines = load(s);
  const std::vector<std::string> expected = {
      "activity: Demo sidings: consist Demo_Missing: consist not found",
      "activity: Demo sidings (Demo_Light): no track at its place",
      "activity: \"Demo stopping service\": 2 trains to put on the track, 2 without a consist or a place; 1 "
      "traffic trains to start at their times, 1 other services (the player's later ones)",
      "activity: the player's train starts cold (TrainState not given, 0)",
      "activity: 1 wagon groups set on the trains",
      "activity: WagonParameters demonote not run yet",
      "activity: sound object 1 (DemoBell.sms): no car 1-1-9",
  };
  // In this order, with the placement's own lines between them.
  std::size_t at = 0;
  for (const std::string& line : lines)
    if (at < expected.size() && line == expected[at]) ++at;
  EXPECT_EQ(at, expected.size()) << ::testing::PrintToString(lines);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), expected[2]), 1);

  EXPECT_EQ(s.ask("aunit 0"), "aunit 0 id 1/1 traffic 0 kind none end 1 force 0 remove none");
  EXPECT_EQ(s.ask("aunit 1"), "aunit 1 id 3/1 traffic 0 kind none end 1 force 0 remove none");
  EXPECT_EQ(s.ask("aunit 2"), "error no unit 2");
  EXPECT_THAT(s.ask("unit 0"), HasSubstr(" role 0 placed 1 "));
  EXPECT_THAT(s.ask("unit 1"), HasSubstr(" role 2 placed 1 "));
  // The service puts the player in the cab of its train.
  EXPECT_EQ(s.ask("playerstart"), "playerstart mode 1 cab 1 state 0 cold 1 position none");
  // 340 m into node 2 (from z -900), on the grade: the engine's front stands there, facing
  // north, so its middle is half its length behind; the halt's middle is more than 500 m on.
  const std::vector<double> engine = pose(s, 0, 0);
  EXPECT_NEAR(engine[0], 0.0, 0.05);
  EXPECT_NEAR(engine[2], -900.0 + 340.0 - 6.0, 0.3);
  EXPECT_GT(engine[6], engine[9]);
  EXPECT_GT(-13.44 - engine[2], 500.0);

  // The platform's and the siding's items: the halt under its station's name, each once.
  EXPECT_EQ(s.ask("places 2:10 3:25 8:40 9:55"),
            "places 2; 0 10.000 Demo Halt, Up; 1 40.000 Demo Goods Siding");
}

TEST_F(ProbeActivity, TheActivityWorldReadsAndChangesTheCarsOfItsTrains) {
  Session s = session();
  load(s);
  const std::pair<std::string, std::string> values[] = {
      {"value 1/1 0 0 wagon velocity 0 0", "value 0.000"},
      {"value 3/1 0 0 wagon handbrake 0 0", "value 100.000"},
      {"value 3/1 -1 0 wagon HANDBRAKE 0 0", "value 100.000"},
      {"value 3/1 2 0 wagon handbrake 0 0", "value none"},  // car 2 of 2
      {"value 3/1 0 0 wagon sandbox 0 0", "value none"},
      {"value 9/1 0 0 wagon handbrake 0 0", "value none"},
      {"value 1/1 2 1 wagon handbrake 0 0", "value 0.000"},  // by its uid
      {"value 1/1 7 1 wagon handbrake 0 0", "value none"},
  };
  for (const auto& [request, answer] : values) EXPECT_EQ(s.ask(request), answer) << request;

  // The places around the standing train's engine: 2 m ahead of its front, and straight above.
  const std::vector<double> car = pose(s, 1, 0);
  const double length = std::hypot(car[4] - car[7], car[6] - car[9]);
  ASSERT_GT(length, 1.0);
  const double ux = (car[4] - car[7]) / length, uz = (car[6] - car[9]) / length;
  const auto at = [&](double ahead, double up) {
    char text[96];
    std::snprintf(text, sizeof text, "0 0 %.3f %.3f %.3f", car[4] + ux * ahead, car[5] + up,
                  car[6] + uz * ahead);
    return std::string(text);
  };
  const std::pair<std::string, std::string> reaches[] = {
      {"reach 3/1 " + at(2, 0) + " 12 wagon_front", "reach 1"},
      {"reach 3/1 " + at(2, 0) + " 12 wagon_back", "reach 0"},
      {"reach 3/1 " + at(2, 0) + " 12 wagon_all", "reach 0"},
      {"reach 3/1 " + at(2, 0) + " 40 wagon_all", "reach 1"},
      {"reach 3/1 " + at(2, 0) + " 40 wagon_back", "reach 1"},
      {"reach 3/1 " + at(2, 100) + " 12 wagon_front", "reach 1"},  // heights do not count
      {"reach 3/1 " + at(2, 0) + " 12 anything", "reach 1"},
      {"reach 3/1 " + at(60, 0) + " 12 anything", "reach 0"},
      {"reach 5/1 " + at(2, 0) + " 12 wagon_front", "reach 0"},
  };
  for (const auto& [request, answer] : reaches) EXPECT_EQ(s.ask(request), answer) << request;

  // The static train's group: the hand brakes on, a drag shoe under its front; a train's outer
  // ends are closed as built (0x55 at the front, 0xaa at the rear).
  EXPECT_EQ(s.ask("flags 1 0"), "flags 1 0 hand 1.000 ends 0x55 drags 1 cold 0 sounds 0");
  EXPECT_EQ(s.ask("flags 1 1"), "flags 1 1 hand 1.000 ends 0xaa drags 0 cold 0 sounds 0");
  // A range from 5 on a train of 5 is the last car alone, its first and its last.
  ASSERT_EQ(s.ask("wagons 1/1 5 -1 2 0 0x03 0.5 -"), "ok");
  EXPECT_THAT(s.ask("flags 0 3"), HasSubstr(" hand 0.000 ends 0x00 drags 0 "));
  EXPECT_EQ(s.ask("flags 0 4"), "flags 0 4 hand 0.500 ends 0xa8 drags 2 cold 0 sounds 0");
  EXPECT_THAT(s.ask("flags 0 0"), HasSubstr(" ends 0x55 "));
  // The whole train: 0x03, the train pipe, at the first car's front and the last car's rear only.
  ASSERT_EQ(s.ask("wagons 1/1 0 -1 0 0 0x03 - 1"), "ok");
  EXPECT_EQ(s.ask("flags 0 0"), "flags 0 0 hand 0.000 ends 0x54 drags 0 cold 1 sounds 0");
  EXPECT_THAT(s.ask("flags 0 1"), HasSubstr(" ends 0x00 drags 0 cold 0 "));  // a wagon stays warm
  ASSERT_EQ(s.ask("wagons 1/1 -1 -1 0 0x03 0 - -"), "ok");
  EXPECT_THAT(s.ask("flags 0 0"), HasSubstr(" ends 0x55 "));
  EXPECT_THAT(s.ask("flags 0 2"), HasSubstr(" ends 0x00 "));
  EXPECT_THAT(s.ask("flags 0 4"), HasSubstr(" ends 0xaa "));
  // The bell of object 0 hangs on the car of uid 2.
  EXPECT_THAT(s.ask("flags 0 2"), HasSubstr(" sounds 1"));

  // A trigger for car -1 goes to both of the last car's queues.
  ASSERT_EQ(s.ask("events 0 4"), "events 0 4 pending - cab - track -");
  ASSERT_EQ(s.ask("trigger -1 42 1/1 -1"), "ok");
  ASSERT_EQ(s.ask("trigger -1 43 1/1 9"), "ok");  // clamped to the last car
  EXPECT_EQ(s.ask("events 0 4"), "events 0 4 pending 42,43 cab 42,43 track -");
  ASSERT_EQ(s.ask("trigger 0 44 1/1 0"), "ok");  // the bell's own queue
  EXPECT_EQ(s.ask("events 0 0"), "events 0 0 pending - cab - track -");
}

TEST_F(ProbeActivity, TheLoopTrainComesAtItsTimeWaitsAtItsBlockPointAndLeavesAtItsRemoveTime) {
  Session s = session();
  load(s);
  EXPECT_EQ(s.ask("held 131073"), "held 1");  // 2 << 16 | 1: enabled, so held from the start
  ASSERT_EQ(s.ask("clock 10:00:04"), "ok");
  EXPECT_THAT(s.lines("runtraffic"), ElementsAre("ok"));
  EXPECT_EQ(s.ask("started"), "started 0");

  ASSERT_EQ(s.ask("clock 10:00:05"), "ok");
  const std::vector<std::string> lines = s.lines("runtraffic");
  EXPECT_THAT(lines, Contains("activity: traffic Demo loop traffic (Demo_Light, 2 cars) on its path"));
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "activity: traffic Demo loop traffic (Demo_Light, 2 cars) on its path"),
            1);
  EXPECT_EQ(s.ask("started"), "started 1 2/1");
  EXPECT_EQ(s.ask("started"), "started 0");
  EXPECT_THAT(s.lines("runtraffic"), ElementsAre("ok"));  // started once
  EXPECT_EQ(s.ask("aunit 2"), "aunit 2 id 2/1 traffic 1 kind 2 end 1 force 1 remove 36040");
  EXPECT_THAT(s.ask("unit 2"), HasSubstr(" role 1 placed 1 "));
  // Its rear 100 m into its path, which starts 140 m into node 2 (at z -900) heading north: the
  // first car's middle half a car short of the train's length ahead of that.
  const std::vector<std::string> summary = words(s.ask("summary 2"));
  ASSERT_GE(summary.size(), 23u);  // the name's words last
  const double length = std::stod(summary[13]);
  const std::vector<double> engine = pose(s, 2, 0);
  EXPECT_NEAR(engine[2], -900.0 + 140.0 + 100.0 + length - 6.0, 0.5);
  // The third train built here: the two placed by the load came first.
  EXPECT_THAT(s.ask("cars 2"), HasSubstr("/" + std::to_string(3 << 18) + "/0/"));
  EXPECT_EQ(s.ask("params 2/1 12 -1 0.6"), "params 12.000 0.500 0.600");
  EXPECT_EQ(s.ask("params 3/1 12 -1 0.6"), "params none");

  EXPECT_THAT(s.lines("block 7 -1 1 0"), ElementsAre("activity: no block point 7 -1", "ok"));
  ASSERT_EQ(s.ask("block 2 -1 0 0"), "ok");
  EXPECT_EQ(s.ask("held 131073"), "held 0");
  ASSERT_EQ(s.ask("block 2 1 1 100"), "ok");
  EXPECT_EQ(s.ask("held 131073"), "held 1");

  ASSERT_EQ(s.ask("clock 10:01:10"), "ok");
  const std::vector<std::string> later = s.lines("runtraffic");
  EXPECT_THAT(later, IsSupersetOf({"activity: block point 2 1 released by its condition",
                                   "activity: traffic 2 1 (demo light engine) removed at its remove time"}));
  EXPECT_EQ(std::count_if(later.begin(), later.end(),
                          [](const std::string& l) { return l.starts_with("traffic 2 1: "); }),
            1);
  EXPECT_EQ(s.ask("held 131073"), "held 0");
  EXPECT_EQ(s.ask("unit 2"), "error no unit 2");
}

TEST_F(ProbeActivity, ATrainGoesOnAsAnotherServiceAndALateLoadNeverBringsTheLoopTrain) {
  Session s = session();
  load(s);
  ASSERT_EQ(s.ask("clock 10:00:05"), "ok");
  ASSERT_THAT(s.lines("runtraffic"), Contains(HasSubstr("on its path")));
  EXPECT_THAT(s.lines("trainonpath 2/1 4/1"),
              ElementsAre("activity: train 4 1 on the path of Demo cancelled train", "ok"));
  EXPECT_THAT(s.ask("aunit 2"), StartsWith("aunit 2 id 4/1 "));
  // Within one service nothing is resolved again; a standing train keeps its place.
  EXPECT_THAT(s.lines("trainonpath 4/1 4/2"), ElementsAre("ok"));
  EXPECT_THAT(s.lines("trainonpath 3/1 4/3"), ElementsAre("ok"));
  EXPECT_THAT(s.ask("aunit 1"), StartsWith("aunit 1 id 4/3 "));

  Session late = session("home-late");
  load(late, "10:02:00");
  for (const char* at : {"10:02:00", "10:05:00"}) {
    ASSERT_EQ(late.ask(std::string("clock ") + at), "ok");
    EXPECT_THAT(late.lines("runtraffic"), Not(Contains(HasSubstr("on its path"))));
  }
  EXPECT_EQ(late.ask("started"), "started 0");
  EXPECT_EQ(late.ask("unit 2"), "error no unit 2");
}

TEST_F(ProbeActivity, RequestsThatDoNotReadAreRefused) {
  Session s = session();
  const std::pair<std::string, std::string> cases[] = {
      {"activity Nope", "error no activity Nope"},
      {"clock 25", "error usage: clock HH:MM:SS"},
      {"aunit 0", "error no unit 0"},
      {"value 1 0 0 wagon velocity 0 0", "error usage: value S/T CAR BYUID KIND NAME MODE SUB"},
      {"block 1 x 1 0", "error usage: block S SUB 0|1 DIST"},
      {"places 2", "error usage: places ITEM:DIST... [marks]"},
      {"places 999:1", "places 0"},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(s.ask(request), answer) << request;
}

}  // namespace

// The goods run puts its train on the line; moved to 20 m from the end of the track, where the
// train does not fit, the player's train is said to be off the track, in the log and in the
// text the player is shown.
TEST_F(ProbeActivity, ThePlayersTrainThatDoesNotFitAtItsStartIsSaidSo) {
  Session s = session();
  ASSERT_EQ(s.ask("clock 10:00:00"), "ok");
  std::vector<std::string> placed = s.lines("activity Demo_Goods");
  ASSERT_FALSE(placed.empty());
  EXPECT_EQ(placed.back(), "loaded") << ::testing::PrintToString(placed);
  EXPECT_THAT(s.ask("unit 0"), HasSubstr(" role 0 placed 1 "));

  const fs::path act = root_->root() / "ROUTES/Demo/RTS_ACT";
  std::string cramped = tarvelo::test_support::read_file(act / "Demo_Goods.act");
  for (const auto& [from, to] :
       {std::pair{"0 0 0 0 -800 )", "0 0 0 0 -880 )"}, {"0 0 0 0 -790 )", "0 0 0 0 -870 )"}}) {
    ASSERT_NE(cramped.find(from), std::string::npos) << from;
    cramped.replace(cramped.find(from), std::string(from).size(), to);
  }
  write_file(act / "Demo_Cramped.act", cramped);
  Session t = session();
  const std::vector<std::string> lines = t.lines("activity Demo_Cramped");
  EXPECT_THAT(lines, Contains(HasSubstr("not enough track behind the front for the train")));
  EXPECT_THAT(lines, Contains("activity: the player's train could not be put on the track at its start"));
  ASSERT_FALSE(lines.empty());
  EXPECT_THAT(lines.back(), StartsWith("loaded ")) << lines.back();
}
