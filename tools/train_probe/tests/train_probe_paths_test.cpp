// The probe's start-up train, path lookup, path starts and the view's reports on a demo root with
// a few hand-written paths beside the demo's own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "probe_session.h"
#include "tarvelo/demo/demo_root.h"

#include <tarvelo/test_support/files.h>

namespace {

namespace fs = std::filesystem;
using tarvelo::test_support::write_file;
using tarvelo::tools::testing::DemoProbeSuite;
using tarvelo::tools::testing::Session;
using tarvelo::tools::testing::words;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using ::testing::StartsWith;

// A plain-text path through points (x, z) of the demo's tile, each node leading to the next.
std::string pat(const std::string& name, const std::string& display,
                const std::vector<std::pair<double, double>>& points) {
  // Both lists are built in one pass, so node i always refers to point i by its index, and the
  // order of the points is the order of travel.
  std::string pdps, nodes;
  for (std::size_t i = 0; i < points.size(); ++i) {
    // The pair's second number goes in as z, after a fixed height of 0.
    pdps += "\tTrackPDP ( 0 0 " + std::to_string(points[i].first) + " 0 " + std::to_string(points[i].second) +
            " 1 1 )\r\n";
    // The last node has no follower and gets 4294967295 instead of an index. With two points node
    // 0 leads to 1 and node 1 ends the path; a single point ends it at once.
    const std::string next = i + 1 < points.size() ? std::to_string(i + 1) : "4294967295";
    nodes += "\t\tTrPathNode ( 00000000 " + next + " 4294967295 " + std::to_string(i) + " )\r\n";
  }
  // An empty display name drops the whole Name line rather than writing an empty one, so such a
  // path is known by its path name alone.
  return "SIMISA@@@@@@@@@@JINX0P0t______\r\n\r\nSerial ( 1 )\r\nTrackPDPs (\r\n" + pdps +
         ")\r\nTrackPath (\r\n\tTrPathName ( \"" + name + "\" )\r\n" +
         (display.empty() ? "" : "\tName ( \"" + display + "\" )\r\n") + "\tTrPathNodes ( " +
         std::to_string(points.size()) + "\r\n" + nodes + "\t)\r\n)\r\n";
}

class ProbePaths : public DemoProbeSuite<ProbePaths> {
 public:
  static constexpr const char* kDemo = "train-probe-paths-tests";
  static void prepare() {
    // Node 2 runs north along x 0 from z -900.
    const fs::path paths = root_->root() / "ROUTES" / "Demo" / "PATHS";
    // Runs parallel to the track but 25 m to the side, so its start finds no track to stand on.
    write_file(paths / "Far.pat", pat("Far", "Too far", {{-25, -880}, {-25, -700}}));
    // A single point gives no direction to follow. It lies 200 m along node 2, from z -900 to
    // -700, and the start is still expected to face direction 1.
    write_file(paths / "One.pat", pat("One", "", {{0, -700}}));
    // Runs against the node: it starts at -600, 300 m along, and heads towards -800, which makes
    // its direction 0.
    write_file(paths / "Back.pat", pat("Back", "South", {{0, -600}, {0, -800}}));
    const std::string long_name(300, 'x');
    write_file(root_->root() / "TRAINS" / "CONSISTS" / "Demo_Long.con",
               "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"" + long_name +
                   "\"\r\n\t\tName ( \"" + long_name +
                   "\" )\r\n\t\tEngine ( UiD ( 1 ) EngineData ( DemoLoco DemoLoco ) )\r\n\t)\r\n)\r\n");
  }
};

TEST_F(ProbePaths, PathsAreFoundByAnyOfTheirNamesAndStartFacingAlongThem) {
  Session s = session();
  // Each request stands beside its whole answer. A pathstart answer gives the node, the distance
  // along it and the direction, 1 being the way the node runs.
  const std::pair<std::string, std::string> cases[] = {
      {"findpath main line north", "findpath Demo_Main"},  // its display name
      {"findpath DEMO_MAIN", "findpath Demo_Main"},
      {"findpath south", "findpath Back"},
      {"findpath", "findpath none"},
      {"findpath Nowhere", "findpath none"},
      {"pathstart Demo_Main", "pathstart 2 20.000 1"},
      {"pathstart Far", "pathstart none"},  // 25 m off the track
      {"pathstart One", "pathstart 2 200.000 1"},
      {"pathstart Back", "pathstart 2 300.000 0"},
  };
  for (const auto& [request, answer] : cases) {
    const std::vector<std::string> got = words(s.ask(request));
    const std::vector<std::string> want = words(answer);
    // The lengths must agree before the words are compared by index. It also keeps "pathstart
    // none", two words long, from ever reaching the number conversion of the third.
    ASSERT_EQ(got.size(), want.size()) << request;
    for (std::size_t i = 0; i < got.size(); ++i) {
      if (request.starts_with("pathstart") && i == 2)
        EXPECT_NEAR(std::stod(got[i]), std::stod(want[i]), 0.05) << request;  // the 2 m sampling
      else
        EXPECT_EQ(got[i], want[i]) << request;
    }
  }
}

TEST_F(ProbePaths, TheStartUpTrainReplacesTheTrainsAndGoesToItsPathStart) {
  Session s = session();
  EXPECT_THAT(s.ask("place Demo_Light 2 450 1 0"), StartsWith("placed "));
  // An unknown consist is refused before anything is removed: the train placed above is still unit
  // 0 afterwards.
  EXPECT_EQ(s.ask("startup Nope Demo_Main"), "error consist 'Nope': consist not found");
  EXPECT_THAT(s.ask("unit 0"), HasSubstr("name demo light engine #1"));

  ASSERT_EQ(s.ask("startup Demo_Goods Demo_Main"), "ok");
  EXPECT_EQ(s.ask("unit 1"), "error no unit 1");
  const std::vector<std::string> summary = words(s.ask("summary 0"));
  ASSERT_EQ(summary.size(), 23u);
  EXPECT_EQ(summary[5], "0");   // driven
  EXPECT_EQ(summary[9], "0");   // not placed yet
  EXPECT_EQ(summary[11], "5");  // cars
  EXPECT_EQ(summary[15], "-1.000");
  EXPECT_EQ(s.ask("summary 1"), "error no summary 1");
  EXPECT_EQ(s.ask("loading"), "loading 0 0 0");  // it waits for its path start
  EXPECT_EQ(s.ask("driven"), "driven 0");

  // A refused path does not use up the wait; the same train goes on to the next path asked for.
  EXPECT_EQ(s.ask("onpath Far"), "error no track at the start of path 'Far'");
  ASSERT_EQ(s.ask("onpath Demo_Main"), "ok");
  EXPECT_EQ(s.ask("message"), "message on path Demo_Main (Main line north)");
  const double length = std::stod(words(s.ask("summary 0"))[13]);
  const std::vector<std::string> pose = words(s.ask("pose 0 0"));
  ASSERT_EQ(pose.size(), 12u);
  EXPECT_NEAR(std::stod(pose[2]), 0.0, 0.01);
  // The train's rear stands at the path's start, z -880, and its front a train's length further
  // on. The first car's middle is 6 m behind that front, so a 70 m train would give -816.
  EXPECT_NEAR(std::stod(pose[4]), -880.0 + length - 6.0, 0.1);
  EXPECT_NEAR(std::stod(pose[5]), 0.0, 1e-3);
  EXPECT_EQ(s.ask("status"),
            "status 0 light glows, 0 beams, 0 cab lamps; demo goods (driven, 5 cars): lights 0, "
            "car 1 panto 0x0 line 0 V 0 A heat 0 cables 0x0; screen labels with a text 0, shown 0, shown in "
            "part 0:");
  // A train already placed can be moved to another path. This one has no display name, so the
  // message ends without brackets.
  ASSERT_EQ(s.ask("onpath One"), "ok");
  EXPECT_EQ(s.ask("message"), "message on path One");

  // A path name the route does not have leaves the consist loaded.
  EXPECT_EQ(s.ask("startup Demo_Light Nope"), "error no path 'Nope' on the route");
  EXPECT_THAT(s.ask("summary 0"), HasSubstr("name demo light engine"));
}

// The frames themselves put the start-up train on its path, and only once its shapes are in.
TEST_F(ProbePaths, TheFramesPlaceTheStartUpTrainOnceItsShapesArrived) {
  Session s = session();
  ASSERT_EQ(s.ask("startup Demo_Goods Demo_Main"), "ok");
  EXPECT_EQ(words(s.ask("summary 0"))[9], "0");
  EXPECT_EQ(s.ask("driven"), "driven 0");
  bool placed = false;
  // The limit keeps a load that never finishes from hanging the test: 2000 frames with a 5 ms
  // pause after each wait at least 10 s before giving up.
  for (int frame = 0; frame < 2000 && !placed; ++frame) {
    s.ask("update 0.05 1");
    // Asked before the summary and with no update between, so a shape that arrives later cannot
    // hide a train placed too early.
    const std::string models = s.ask("models");
    placed = words(s.ask("summary 0"))[9] == "1";
    if (placed)  // the three car shapes; the engine's cab need not be there yet
      EXPECT_GE(std::stoul(words(models).at(1)), 3u) << models;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));  // the loads run on workers
  }
  ASSERT_TRUE(placed);
  EXPECT_EQ(s.ask("message"), "message on path Demo_Main (Main line north)");
  const double length = std::stod(words(s.ask("summary 0"))[13]);
  const std::vector<std::string> pose = words(s.ask("pose 0 0"));
  ASSERT_EQ(pose.size(), 12u);
  EXPECT_NEAR(std::stod(pose[2]), 0.0, 0.01);
  // The same spot as the onpath request gives, reached here by updates alone.
  EXPECT_NEAR(std::stod(pose[4]), -880.0 + length - 6.0, 0.1);
  EXPECT_EQ(s.ask("loading"), "loading 1 0 0");
  EXPECT_EQ(s.ask("driven"), "driven 0");
}

TEST_F(ProbePaths, TheStatusLineKeepsLongNamesWholeAndIsTheLightsAloneWithoutTrains) {
  Session s = session();
  EXPECT_EQ(s.ask("status"), "status 0 light glows, 0 beams, 0 cab lamps");
  ASSERT_EQ(s.ask("startup Demo_Long"), "ok");
  // The separator before the name and the bracket after it pin both ends, so a name cut at any
  // length fails.
  EXPECT_THAT(s.ask("status"),
              HasSubstr("; " + std::string(300, 'x') + " (driven, 1 cars): lights 0, car 1 "));
}

TEST_F(ProbePaths, TrafficTrainsTakeTheirPathsByNameAndReportTheirProgress) {
  Session s = session();
  ASSERT_EQ(s.ask("startup Demo_Goods"), "ok");
  ASSERT_EQ(s.ask("onpath Demo_Main"), "ok");
  const std::string id = words(s.ask("summary 0"))[3];
  // Standing on a path's start is not the same as having a path to follow; only the traffic
  // request gives the train one.
  EXPECT_EQ(s.ask("progress " + id), "progress no path");
  EXPECT_EQ(s.ask("traffic " + id + " Nope"), "error no path Nope");
  EXPECT_EQ(s.ask("traffic 999999 Demo_Main"), "error no such train");
  // The name is matched without regard to case, and the progress answers use the path's own
  // spelling.
  ASSERT_EQ(s.ask("traffic " + id + " demo_main"), "ok");
  // The traffic control finds the train on its path with the next step.
  EXPECT_EQ(s.ask("progress " + id), "progress Demo_Main: not on its path");
  EXPECT_THAT(s.ask("update 0.05 1"), StartsWith("updated "));
  EXPECT_THAT(
      s.ask("progress " + id),
      MatchesRegex("progress Demo_Main: leg 1/[0-9]+, [0-9]+ of [0-9]+ m, way reserved for [0-9]+ m"));
  // An unknown train gets the same answer as one without a path, unlike the traffic request, which
  // reports an error.
  EXPECT_EQ(s.ask("progress 999999"), "progress no path");
}

}  // namespace
