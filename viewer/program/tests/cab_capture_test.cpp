// The player in the cab in runs of the simulator under Xvfb on the demo: the capture's uncoupling
// and driving change the trains, the mouse wheel leaves the camera's distance alone in the cab
// (sent by xdotool, the distance read from the views Ctrl+F6 saves), and an activity of ours
// fires its boarding event once the player boards and holds its traffic train for its wait.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;
using std::chrono::seconds;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_cab_display_tests");
  return root;
}

// A settings folder of its own for each run, in English, without the clouds' shadows (no check
// looks at them, and on the software renderer they cost most of a frame).
struct ViewerRun {
  tarvelo::test_support::TempDir dir{"tarvelo-cab-capture"};
  ViewerRun() {
    fs::create_directories(dir / "data/Tarvelo");
    fs::create_directories(dir / "home");
    std::ofstream(dir / "data/Tarvelo/viewer_state.ini") << "language=en\ncloud_shadows=0\n";
  }
  ChildSetup setup() const {
    ChildSetup s;
    s.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
    s.environment.push_back({"HOME", (dir / "home").string()});
    s.directory = dir.path();
    return s;
  }
  std::vector<std::string> args(const fs::path& root, std::vector<std::string> more) const {
    std::vector<std::string> a{"--window",   "--route",   (root / "ROUTES/Demo").string(),
                               "--no-sound", "--capture", "c.ppm"};
    a.insert(a.end(), more.begin(), more.end());
    return fixed_steps(small_picture(a));
  }
  // The camera's distance in the view Ctrl+F6 saved last; -1 when there is none.
  float saved_distance() const {
    std::ifstream in(dir / "data/Tarvelo/debug_views/last.view");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("distance = ", 0) == 0) return std::stof(line.substr(11));
    return -1;
  }
};

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The goods train cut before its third car, then the cut driven: the front stands, the cut is
// the player's train at the head of the list.
TEST(CabCapture, UncouplingAndDrivingTheCutChangeTheTrains) {
  ASSERT_TRUE(demo().ok());
  const ViewerRun run;
  const ChildResult r =
      run_child(tarvelo::test_support::built(TARVELO_VIEWER),
                run.args(demo().root(), {"--consist", "Demo_Goods", "--path", "Demo_Main", "--capture-at",
                                         "4", "--capture-uncouple", "2", "--capture-drive", "1"}),
                run.setup());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex("\ntrains: [^\n]*; demo goods \\(cut\\) \\(driven, 3 cars\\)[^\n]*; demo goods "
                        "\\(standing, 2 cars\\)")))
      << r.out;
  EXPECT_EQ(r.err.find("drive train"), std::string::npos) << r.err;
}

// The first visible window of the process, "" when none shows within ten seconds.
std::string visible_window(pid_t pid) {
  const auto end = std::chrono::steady_clock::now() + seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    const auto found = tarvelo::test_support::output("xdotool search --onlyvisible --pid " +
                                                     std::to_string(pid) + " 2>/dev/null");
    if (const size_t line = found.out.find('\n'); line != std::string::npos) return found.out.substr(0, line);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return "";
}

// The camera's distance saved before and after three turns of the wheel up, with the player
// started as `spawn` says (the start line `started` tells); none when a step did not happen.
std::optional<std::pair<float, float>> distances_around_the_wheel(const char* spawn, const char* started) {
  const ViewerRun run;
  Child child(tarvelo::test_support::built(TARVELO_VIEWER),
              run.args(demo().root(), {"--consist", "Demo_Goods", "--path", "Demo_Main", "--spawn", spawn,
                                       "--capture-at", "600"}),
              run.setup());
  if (!child.wait_for_output(started, seconds(120)) ||
      !child.wait_for_output("loading: done", seconds(120))) {
    ADD_FAILURE() << "not started " << spawn << ":\n" << child.output();
    return std::nullopt;
  }
  const std::string window = visible_window(child.pid());
  if (window.empty()) {
    ADD_FAILURE() << "no visible window";
    return std::nullopt;
  }
  const std::string to = " --window " + window + " ";
  // The cursor inside the window, where the wheel counts.
  tarvelo::test_support::run("xdotool mousemove" + to + "900 500");
  const auto save = [&]() -> std::optional<float> {
    // A save needs a frame that saw the keys up since the last one; on a busy machine frames come
    // far apart, so the keys are pressed again until the save is told.
    const std::size_t wanted = count(child.output(), "debug view saved: ") + 1;
    const auto end = std::chrono::steady_clock::now() + seconds(60);
    bool saved = false;
    while (!saved && std::chrono::steady_clock::now() < end) {
      tarvelo::test_support::run("xdotool keydown" + to + "ctrl+F6");
      saved = child.wait_for_output("debug view saved: ", seconds(5), wanted);
      tarvelo::test_support::run("xdotool keyup" + to + "ctrl+F6");
      // A frame must see the keys up before they go down again: one poll that takes both the up
      // and the next down sees them held.
      if (!saved) std::this_thread::sleep_for(seconds(2));
    }
    if (!saved) return std::nullopt;
    return run.saved_distance();
  };
  const std::optional<float> before = save();
  // The window's events come in order: the wheel is turned before the keys of the next save.
  for (int i = 0; i < 3; ++i) tarvelo::test_support::run("xdotool click" + to + "4");
  const std::optional<float> after = save();
  if (!before || !after) {
    ADD_FAILURE() << "no view saved " << spawn << ":\n" << child.output();
    return std::nullopt;
  }
  return std::pair{*before, *after};
}

// Seated in the cab the wheel is the cab's; above the train it brings the camera closer.
TEST(CabCapture, TheWheelLeavesTheCameraDistanceInTheCab) {
  ASSERT_TRUE(demo().ok());
  const auto in_cab = distances_around_the_wheel("cab", "start: cab, engineer seated");
  const auto above = distances_around_the_wheel("above", "start: above, engineer off");
  ASSERT_TRUE(in_cab && above);
  EXPECT_GT(in_cab->first, 0.0f);
  EXPECT_EQ(in_cab->second, in_cab->first);
  EXPECT_GT(above->first, 0.0f);
  EXPECT_LT(above->second, above->first * 0.9f);
}

// Our activity on the demo: the player starts beside his train and its event fires when he
// boards the cab; the loop's traffic train waits 8 s at its start before it goes on.
const char* const boarding_activity = R"(SIMISA@@@@@@@@@@JINX0a0t______

Serial ( 1 )
Tr_Activity_Header (
	RouteID ( Demo )
	Name ( "Boarding and waiting" )
	ActivityStarts ( 10:00:00 )
	Duration ( 00:30 )
	Season ( 1 )
	Weather ( 0 )
)
Services (
	Service (
		ID ( 1 )
		Name ( "Boarded goods" )
		Type ( Player )
		Path ( Demo_Main )
		ServiceStartup (
			ServiceStarts ( 10:00 )
		)
		ServiceTrains (
			Train (
				ID ( 1 )
				Consist ( "Demo_Goods" )
				TrainPlacement (
					PointStart ( 0 0 0 1.5 0 )
					PointHeading ( 0 0 0 1.5 10 )
				)
			)
		)
		ServiceEvents (
			Event (
				ID ( 1 )
				ActivationLevel ( 1 )
				Action (
					PlayerBoardsTrain (
						Area ( cab )
						TrainID ( 1 1 )
					)
				)
				Outcome (
					PostMessage (
						Title ( "Boarded" )
						Text ( "The player is in the cab." )
					)
				)
			)
		)
	)
	Service (
		ID ( 2 )
		Name ( "Waiting loop train" )
		Type ( Traffic )
		Path ( Demo_Loop )
		ServiceStartup (
			ServiceStarts ( 10:00:02 )
		)
		ServiceTrains (
			Train (
				ID ( 1 )
				Consist ( "Demo_Light" )
				TrainStartTime ( 10:00:02 )
				TrainMaxSpeed ( 15 )
				TrainAcceleration ( 0.5 0.4 )
				TrainStartOffset ( 100 )
			)
		)
		ServiceEvents (
			Event (
				ID ( 1 )
				ActivationLevel ( 1 )
				Action (
					OnStart ( )
				)
				Outcome (
					WaitHere ( 8 )
				)
			)
		)
	)
)
)";

// Seconds of the day of the "HH:MM:SS" after `prefix` in the text; -1 when it is not there.
double clock_after(const std::string& text, const std::string& prefix) {
  std::smatch m;
  if (!std::regex_search(text, m, std::regex(prefix + "(\\d\\d):(\\d\\d):(\\d\\d)\n"))) return -1;
  return std::stoi(m[1]) * 3600.0 + std::stoi(m[2]) * 60.0 + std::stoi(m[3]);
}

TEST(CabCapture, AnActivityEventFiresOnBoardingAndItsTrafficTrainWaitsItsSeconds) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("boarding");
  {
    std::ofstream act(root / "ROUTES/Demo/RTS_ACT/Boarding_Wait.act", std::ios::binary);
    for (const char* c = boarding_activity; *c; ++c) {
      if (*c == '\n') act << '\r';
      act << *c;
    }
  }
  const ViewerRun run;
  // The boarding test puts the engineer at the engine's cab door at 0.3 of the run, and Enter
  // takes him in at about 0.37, on the clock the scene runs on, as the wait's 8 s of the
  // activity's time are; a busy machine's slow frames each take at most 0.1 s of it, so the test
  // gives them minutes. It ends the run as soon as it has seen both.
  Child child(tarvelo::test_support::built(TARVELO_VIEWER),
              run.args(root, {"--activity", "Boarding_Wait", "--capture-at", "30", "--capture-board", "0"}),
              run.setup());
  const char* const boarded = "activity: event 1/1 at ";
  const bool both = child.wait_for_output(boarded, seconds(240)) &&
                    child.wait_for_output("activity: traffic 2 1 goes on at ", seconds(240));
  const std::string out = child.output();
  ASSERT_TRUE(both) << out;
  const std::size_t outside = out.find("start: car, engineer outside");
  const std::size_t started = out.find("activity: started at 10:00, the player's train 1 1");
  const std::size_t at_door = out.find("test: on foot at the door of the cab of car 1\n");
  ASSERT_NE(outside, std::string::npos) << out;
  ASSERT_NE(started, std::string::npos) << out;
  ASSERT_NE(at_door, std::string::npos) << out;
  EXPECT_LT(outside, started);
  EXPECT_LT(at_door, out.find(boarded)) << out;
  EXPECT_EQ(count(out, boarded), 1u) << out;

  const double waits = clock_after(out, "activity: traffic 2 1 waits 8 s at ");
  const double goes_on = clock_after(out, "activity: traffic 2 1 goes on at ");
  ASSERT_GT(waits, 0) << out;
  EXPECT_GE(goes_on - waits, 7.0) << out;  // whole seconds printed
  EXPECT_LE(goes_on - waits, 9.0) << out;
}

}  // namespace
