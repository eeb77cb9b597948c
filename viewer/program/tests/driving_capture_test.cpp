// The demo's goods train driven in capture runs of the simulator under Xvfb, as the menu starts
// it on the main line: brakes off, notch 4, 500 m, then a stop at the halt read on the cab's
// speedometer; and notch 4 kept to the end of the line, where the train derails with its message
// and C puts it back on its path; and the goods run's activity with its train and its welcome.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_driving_capture_tests");
  return root;
}

ChildResult drive(const std::string& steps, const std::string& spawn = "cab") {
  static const tarvelo::test_support::TempDir dir("tarvelo-driving-capture");
  static const bool settings_written = (without_cloud_shadows(dir / "data"), true);
  (void)settings_written;
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.directory = dir.path();
  const std::vector<std::string> args{"--window",     "--route",    (demo().root() / "ROUTES/Demo").string(),
                                      "--consist",    "Demo_Goods", "--path",
                                      "Demo_Main",    "--spawn",    spawn,
                                      "--no-sound",   "--capture",  "c.ppm",
                                      "--capture-at", "2",          "--capture-driving",
                                      steps};
  // No check reads the picture or the pace.
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER), fixed_steps(small_picture(args)), setup);
}

// The numbers of the first line that matches, empty when none does.
std::vector<double> numbers(const std::string& out, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(out, m, std::regex(pattern))) return {};
  std::vector<double> found;
  for (std::size_t i = 1; i < m.size(); ++i) found.push_back(std::atof(m[i].str().c_str()));
  return found;
}

TEST(DrivingCapture, TheGoodsTrainRunsAndStopsAtTheHaltWithItsSpeedOnTheCabsSpeedometer) {
  ASSERT_TRUE(demo().ok());
  const ChildResult r = drive("release; forward; notch 4; run 500; halt");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<double> ran = numbers(r.out, "\ndriving: ran ([0-9]+) m, speed ([0-9]+) km/h\n");
  ASSERT_EQ(ran.size(), 2u) << r.out;
  EXPECT_GE(ran[0], 500);
  EXPECT_GT(ran[1], 10);
  const std::vector<double> shown = numbers(r.out, "\ndriving: the cab's speedometer shows ([0-9]+) km/h\n");
  ASSERT_EQ(shown.size(), 1u) << r.out;
  EXPECT_NEAR(shown[0], ran[1], 3);
  const std::vector<double> top = numbers(r.out, "\ndriving: speed reached ([0-9]+) km/h\n");
  ASSERT_EQ(top.size(), 1u) << r.out;
  EXPECT_GE(top[0], ran[1]);
  // The far end of the halt's platform is the stop point.
  const std::vector<double> stop =
      numbers(r.out, "\ndriving: stopped at the halt after [0-9]+ m run, (-?[0-9]+) m from its stop point\n");
  ASSERT_EQ(stop.size(), 1u) << r.out;
  EXPECT_LT(std::abs(stop[0]), 15) << r.out;
  EXPECT_EQ((r.out + r.err).find("derailed"), std::string::npos) << r.out << r.err;
}

TEST(DrivingCapture, NotchFourToTheEndOfTheLineDerailsWithItsMessageAndCPutsTheTrainBack) {
  ASSERT_TRUE(demo().ok());
  const ChildResult r = drive("release; forward; notch 4; stopped; putback");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::size_t stands = r.out.find("\ndriving: the train stands after ");
  ASSERT_NE(stands, std::string::npos) << r.out;
  const std::size_t end = r.out.find(", at the end of the track", stands);
  ASSERT_NE(end, std::string::npos) << r.out;
  // At its speed the engine leaves the rails: the log says so in English, the screen in the
  // player's language (Russian, the start value).
  EXPECT_NE(r.err.find(": derailed: car 1; C or \"Put on the path start\" puts the train back\n"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("on screen: сход: вагон 1; C или \"Поставить в начало маршрута\""), std::string::npos)
      << r.err;
  const std::size_t back = r.out.find("\ndriving: put back on the rails: ", stands);
  ASSERT_NE(back, std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Demo_Main", back), std::string::npos) << r.out.substr(back);
}

// Beside the train the keys drive nothing: the step waits its bound, says why, and the run fails
// with the picture of where it stopped.
TEST(DrivingCapture, AStepTheViewCannotDriveEndsTheRunWithItsReason) {
  ASSERT_TRUE(demo().ok());
  const ChildResult r = drive("release; forward; notch 4; run 500", "car");
  EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
  const std::string why =
      "driving: the reverser is not forward after 30 s; the driving keys work only in the driven cab\n";
  EXPECT_NE(r.out.find("\n" + why), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ncapture failed: " + why), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("driving: ran "), std::string::npos) << r.out;
}

// The goods run of the menu's activity list: its train on the line at its start, its welcome
// on the screen.
TEST(DrivingCapture, TheGoodsRunPutsItsTrainOnTheLineAndWelcomesThePlayer) {
  ASSERT_TRUE(demo().ok());
  static const tarvelo::test_support::TempDir dir("tarvelo-goods-run-capture");
  without_cloud_shadows(dir / "data");
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.directory = dir.path();
  const ChildResult r =
      run_child(tarvelo::test_support::built(TARVELO_VIEWER),
                fixed_steps(small_picture({"--window", "--route", (demo().root() / "ROUTES/Demo").string(),
                                           "--activity", "Demo_Goods", "--no-sound", "--capture", "c.ppm",
                                           "--capture-at", "4"})),
                setup);
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex("\nactivity: started at [0-9:]+, the player's train 1 1, ")))
      << r.out;
  EXPECT_NE(r.out.find("\non screen: Demo goods run: Welcome to the demo line."), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("not enough track"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("could not be"), std::string::npos) << r.out;
}

}  // namespace
