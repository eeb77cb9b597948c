// The probe on a demo root with two wagons of its own: trains that meet couple or collide,
// standing trains sleep, traffic trains run, and the stations ahead of a train.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "probe_session.h"
#include "tarvelo/demo/consist_text.h"

#include <tarvelo/test_support/files.h>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::read_file;
using tarvelo::test_support::write_file;
using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// "train ID speed V front NODE OFFSET asleep A rest R", by name.
struct TrainLine {
  double speed = 0;
  double offset = 0;
  bool asleep = false;
  double rest = 0;
};

TrainLine read_train(const std::string& answer) {
  const std::vector<std::string> w = words(answer);
  if (w.size() != 11 || w[0] != "train") {
    ADD_FAILURE() << answer;
    return {};
  }
  return {std::stod(w[3]), std::stod(w[6]), w[8] == "1", std::stod(w[10])};
}

// " | NAME at D" per place after "stations I N".
std::vector<std::pair<std::string, double>> read_stations(const std::string& answer) {
  std::vector<std::pair<std::string, double>> out;
  std::size_t at = answer.find(" | ");
  while (at != std::string::npos) {
    const std::size_t next = answer.find(" | ", at + 3);
    const std::string place = answer.substr(at + 3, next == std::string::npos ? next : next - at - 3);
    const std::size_t split = place.rfind(" at ");
    out.emplace_back(place.substr(0, split), std::stod(place.substr(split + 4)));
    at = next;
  }
  const std::vector<std::string> w = words(answer);
  EXPECT_TRUE(w.size() >= 3 && std::stoul(w[2]) == out.size()) << answer;
  return out;
}

class ProbeMeeting : public DemoProbeSuite<ProbeMeeting> {
 public:
  static constexpr const char* kDemo = "train-probe-meeting-tests";
  // One-wagon consists of the demo's boxcar with a chain coupler, and with a buffer force limit
  // of 1 kN.
  static void prepare() {
    const fs::path trainset = root_->root() / "TRAINS" / "TRAINSET" / "DemoBoxcar";
    const std::string wag = read_file(trainset / "DemoBoxcar.wag");
    const auto variant = [&](const std::string& name, const std::string& from, const std::string& to) {
      std::string text = wag;
      ASSERT_NE(text.find(from), std::string::npos);
      text.replace(text.find(from), from.size(), to);
      text.replace(text.find("DemoBoxcar"), 10, name);
      write_file(trainset / (name + ".wag"), text);
      write_file(root_->root() / "TRAINS" / "CONSISTS" / ("Demo_" + name + ".con"),
                 tarvelo::demo::consist_text(name, {{"DemoBoxcar", name, false, 1}}));
    };
    variant("Chain", "Type ( Automatic )", "Type ( Chain )");
    variant("Frail", "DerailRailForce", "DerailBufferForce ( 1kN )\r\n\tDerailRailForce");
  }

  // The driven train's keys: each press one frame, and a frame without it so it counts again.
  static void press(Session& s, const std::string& key, int times) {
    for (int i = 0; i < times; ++i) {
      ASSERT_EQ(s.ask("key " + key), "ok");
      ASSERT_THAT(s.ask("update 0.05 1"), StartsWith("updated "));
      ASSERT_THAT(s.ask("update 0.05 1"), StartsWith("updated "));
    }
  }
};

TEST_F(ProbeMeeting, ADrivenTrainRollingIntoAStandingOneCouplesAndKeepsItsHandles) {
  Session s = session("home-couple");
  const std::string goods = s.id("place Demo_Goods 2 300 1 0");
  s.id("place Demo_Light 2 328 1 2");  // its rear 6 m ahead of the goods train's front
  press(s, "reverser_forward", 1);
  press(s, "throttle_up", 3);
  ASSERT_EQ(s.ask("nudge " + goods + " 1"), "ok");
  ASSERT_EQ(s.ask("step 400"), "stepped 400");
  EXPECT_EQ(s.ask("message"),
            "message coupled: 7 cars; the hoses and cocks by hand (the car menu at the joint)");
  EXPECT_THAT(s.ask("unit 0"),
              StartsWith("unit 0 train " + goods + " role 0 placed 1 asleep 0 freight 1 cars 7"));
  EXPECT_EQ(s.ask("unit 1"), "error no unit 1");
  EXPECT_THAT(s.ask("handles"), StartsWith("handles notches 10 notch 3 reverser 1 "));
  // Both engines answer to the keyboard; the goods engine's works the brake valve.
  const std::vector<std::string> controllers = words(s.ask("controllers 0"));
  ASSERT_EQ(controllers.size(), 13u);
  EXPECT_EQ(std::count(controllers.begin() + 6, controllers.end(), "K"), 1);
  EXPECT_EQ(std::count(controllers.begin() + 6, controllers.end(), "k"), 1);
  // The first Unit's rail joints are counted as it runs; nothing broke or derailed.
  const std::vector<std::string> counts = words(s.ask("counters"));
  ASSERT_EQ(counts.size(), 11u);
  EXPECT_GT(std::stoul(counts[2]), 0u);
  EXPECT_EQ(counts[8], "0");
  EXPECT_EQ(counts[10], "0");
}

TEST_F(ProbeMeeting, WagonsThatCannotCoupleMeetAtTheirBuffers) {
  struct Case {
    const char* consist;
    const char* message;  // a pattern
  };
  for (const Case& c : {Case{"Demo_Chain", "message buffers: the couplers are open or not automatic"},
                        Case{"Demo_Frail", "message collision: [1-9][0-9]* kN, over DerailBufferForce"}}) {
    SCOPED_TRACE(c.consist);
    Session s = session(std::string("home-") + c.consist);
    const std::string goods = s.id("place Demo_Goods 2 200 1 0");
    // 0.33 m ahead: at 1 m/s the buffers meet within a step, not just at its end, where they
    // would touch with next to no force.
    const std::string wagon = s.id(std::string("place ") + c.consist + " 2 210.33 1 2");
    EXPECT_TRUE(read_train(s.ask("train " + wagon)).asleep);
    ASSERT_EQ(s.ask("nudge " + goods + " 1"), "ok");
    ASSERT_EQ(s.ask("step 20"), "stepped 20");
    EXPECT_THAT(s.ask("message"), MatchesRegex(c.message));
    EXPECT_FALSE(read_train(s.ask("train " + wagon)).asleep);
    EXPECT_THAT(s.ask("unit 1"), HasSubstr(" cars 1 "));  // not coupled
  }
}

TEST_F(ProbeMeeting, AStandingTrainSleepsAfterThirtySecondsAtRest) {
  Session s = session("home-sleep");
  s.id("place Demo_Goods 2 100 1 0");
  const std::string light = s.id("place Demo_Light 2 250 1 2");
  ASSERT_EQ(s.ask("nudge " + light + " 0.2"), "ok");
  ASSERT_EQ(s.ask("step 590"), "stepped 590");
  const TrainLine rolling = read_train(s.ask("train " + light));
  EXPECT_FALSE(rolling.asleep);
  EXPECT_GT(rolling.speed, 0.1);
  EXPECT_NEAR(rolling.rest, 29.45, 0.06);
  ASSERT_EQ(s.ask("step 20"), "stepped 20");
  const TrainLine resting = read_train(s.ask("train " + light));
  EXPECT_TRUE(resting.asleep);
  EXPECT_EQ(resting.speed, 0.0);
}

TEST_F(ProbeMeeting, StationsAheadAlongTheTrackAndAlongATrafficPath) {
  Session s = session("home-stations");
  s.id("place Demo_Goods 2 300 1 0");
  const std::vector<std::pair<std::string, double>> from_300 = read_stations(s.ask("stations 0"));
  ASSERT_EQ(from_300.size(), 1u);  // the halt's two platform items make one place
  EXPECT_EQ(from_300[0].first, "Demo Halt, Up");
  const double d = from_300[0].second;
  EXPECT_GT(d, 450);
  EXPECT_LT(d, 490);
  EXPECT_EQ(s.ask("unit 9"), "error no unit 9");
  EXPECT_EQ(s.ask("stations 9"), "error no unit 9");

  Session ahead = session("home-stations-400");
  ahead.id("place Demo_Goods 2 400 1 0");
  const auto from_400 = read_stations(ahead.ask("stations 0"));
  ASSERT_EQ(from_400.size(), 1u);
  EXPECT_NEAR(from_400[0].second, d - 100, 0.5);

  Session south = session("home-stations-south");
  south.id("place Demo_Goods 2 300 0 0");
  EXPECT_EQ(south.ask("stations 0"), "stations 0 0");

  // An ai train lists what its path's runs pass: the loop misses the halt.
  for (const char* path : {"Demo_Main", "Demo_Loop"}) {
    SCOPED_TRACE(path);
    Session t = session(std::string("home-stations-") + path);
    t.id("place Demo_Goods 2 100 1 0");
    const std::string light = t.id("place Demo_Light 2 300 1 1");
    ASSERT_EQ(t.ask("path " + light + " " + path), "ok");
    ASSERT_EQ(t.ask("step 1"), "stepped 1");
    const auto listed = read_stations(t.ask("stations 1"));
    if (std::string(path) == "Demo_Main") {
      ASSERT_EQ(listed.size(), 1u);
      EXPECT_EQ(listed[0].first, "Demo Halt, Up");
      EXPECT_NEAR(listed[0].second, d, 1.0);
    } else {
      EXPECT_TRUE(listed.empty());
    }
    // It runs on its path.
    ASSERT_EQ(t.ask("step 400"), "stepped 400");
    const TrainLine moved = read_train(t.ask("train " + light));
    EXPECT_GT(moved.speed, 0.5);
    EXPECT_GT(moved.offset, 310);
  }
}

// "L/OFFSET/E" fields after "outline NAME | total T |".
std::vector<std::vector<double>> read_outline(const std::string& answer, double& total) {
  const std::size_t bar = answer.find(" | total ");
  if (bar == std::string::npos) {
    ADD_FAILURE() << answer;
    return {};
  }
  const std::vector<std::string> w = words(answer.substr(bar + 3));
  total = std::stod(w.at(1));
  std::vector<std::vector<double>> cars;
  for (std::size_t i = 3; i < w.size(); ++i) {
    std::vector<double> car;
    std::istringstream in(w[i]);
    for (std::string part; std::getline(in, part, '/');) car.push_back(std::stod(part));
    cars.push_back(car);
  }
  return cars;
}

TEST_F(ProbeMeeting, ConsistOutlinesMeasureFromTheFirstCarsFrontEnd) {
  Session s = session("home-outline");
  double total = 0;
  const std::vector<std::vector<double>> goods = read_outline(s.ask("outline Demo_Goods"), total);
  EXPECT_THAT(s.ask("outline Demo_Goods"), StartsWith("outline demo goods | total "));
  const double lengths[] = {12, 10, 10, 12, 12}, offsets[] = {0, 12, 22, 32, 44}, engines[] = {1, 0, 0, 0, 0};
  ASSERT_EQ(goods.size(), 5u);
  for (std::size_t i = 0; i < goods.size(); ++i) {
    ASSERT_EQ(goods[i].size(), 3u);
    EXPECT_DOUBLE_EQ(goods[i][0], lengths[i]) << i;
    EXPECT_NEAR(goods[i][1], offsets[i], 0.5 * static_cast<double>(i)) << i;  // the couplings' slack adds up
    EXPECT_EQ(goods[i][2], engines[i]) << i;
  }
  EXPECT_NEAR(total, 56, 2.5);
  const std::vector<std::vector<double>> one = read_outline(s.ask("outline Demo_Chain"), total);
  ASSERT_EQ(one.size(), 1u);
  EXPECT_EQ(one[0], (std::vector<double>{10, 0, 0}));
  EXPECT_DOUBLE_EQ(total, 10);
  EXPECT_THAT(s.ask("outline Nope"), AllOf(StartsWith("error "), HasSubstr("consist not found")));
}

TEST_F(ProbeMeeting, DistancesLookAtEveryFourthFrontAndTheLastRear) {
  Session s = session("home-distance");
  s.id("place Demo_Goods 2 300 1 0");
  const std::string light = s.id("place Demo_Light 2 450 1 2");
  EXPECT_EQ(s.ask("distance 0"), "distance 0 0.000");
  const std::vector<std::string> d = words(s.ask("distance 1"));
  ASSERT_EQ(d.size(), 3u);
  EXPECT_NEAR(std::stod(d[2]), 129.6, 1.0);  // to the light engine's last rear track point

  // "pose 1 X Y Z YAW FX FY FZ RX RY RZ": from car 2's front point only cars 0 and 4 and the
  // last rear are measured, so the nearest is car 0's front.
  const auto point = [&](int car, int at) {
    const std::vector<std::string> p = words(s.ask("pose 0 " + std::to_string(car)));
    EXPECT_EQ(p.size(), 12u);
    return std::pair{std::stod(p.at(at)), std::stod(p.at(at + 2))};
  };
  const auto [x, z] = point(2, 6);
  const auto [x0, z0] = point(0, 6);
  const std::vector<std::string> n = words(s.ask("near 0 " + std::to_string(x) + " " + std::to_string(z)));
  ASSERT_EQ(n.size(), 3u);
  EXPECT_NEAR(std::stod(n[2]), std::hypot(x - x0, z - z0), 0.01);
  EXPECT_GT(std::stod(n[2]), 20);

  EXPECT_EQ(s.ask("derail " + light), "derail none");
  EXPECT_EQ(s.ask("derail 999"), "derail none");
  EXPECT_EQ(s.ask("dllcar 0 0"), "dllcar 0 0 flag 0 output 0");
  EXPECT_EQ(s.ask("safe a:b/c"), "safe a_b_c");
  EXPECT_EQ(s.ask("safe run 2.old"), "safe run 2.old");
}

TEST_F(ProbeMeeting, RequestsRefuseWhatTheyCannotRead) {
  Session s = session("home-refuse");
  const std::string goods = s.id("place Demo_Goods 2 300 1 0");
  for (const auto& [request, answer] : std::vector<std::pair<std::string, std::string>>{
           {"nudge 999 1", "error no such train"},
           {"nudge " + goods, "error usage: nudge ID V"},
           {"step x", "error usage: step N"},
           {"train 999", "error no such train"},
           {"path " + goods + " Nope", "error no path Nope"},
           {"path 999 Demo_Main", "error no such train"},
           {"counters", "counters joints 0 junctions 0 end 0 breaks 0 derailments 0"},
           {"distance 7", "error no unit 7"},
           {"near 0 x 1", "error usage: near I X Z"},
           {"dllcar 7 0", "dllcar 7 0 flag 0 output 0"},
       })
    EXPECT_EQ(s.ask(request), answer) << request;
}

}  // namespace
