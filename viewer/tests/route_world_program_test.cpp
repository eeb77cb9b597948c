// The route world's parts in the simulator on the demo, under Xvfb: the environment of the
// weather and the track overlay's lines.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "child_process.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;
using tarvelo::test_support::TempDir;

// Built on first use and shared by the tests of this process, so a test that alters content works
// on a copy.
tarvelo::demo::ScratchDemoRoot& demo() {
  static tarvelo::demo::ScratchDemoRoot root("viewer_route_world_tests");
  return root;
}

// One test's private home, data and working directory. Settings written by one run are seen by the
// next run of the same object, but not by other tests, and the user's own settings stay out of it.
// Relative capture names such as "on.ppm" end up in `dir`.
struct WorldRun {
  TempDir dir;
  WorldRun() { fs::create_directories(dir / "home"); }
  fs::path settings() const { return dir / "data/Tarvelo/viewer_state.ini"; }
  ChildResult run(std::vector<std::string> args) const {
    ChildSetup setup;
    setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
    setup.environment.push_back({"HOME", (dir / "home").string()});
    setup.directory = dir.path();
    args.insert(args.begin(), "--window");
    return run_child(TARVELO_VIEWER, args, setup);
  }
};

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one character after each match, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(RouteWorldProgram, ABrokenRainEnvironmentIsReportedOnceAndTheRunGoesOn) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("odd_rain");
  // The explicit length is needed because the bytes include a zero; without it the string would
  // end after three bytes.
  tarvelo::test_support::write_file(root / "ROUTES/Demo/ENVFILES/demo_rain.env",
                                    std::string("\xFF\xFE\x41\x00\x42", 5));
  const WorldRun s;
  const std::string route = (root / "ROUTES/Demo").string();
  const ChildResult rain = s.run(
      {"--route", route, "--no-sound", "--weather", "rain", "--capture", "r.ppm", "--capture-at", "0.3"});
  ASSERT_EQ(rain.exit_code, 0) << rain.out << rain.err;
  // The two counts together say that the broken rain file is reported exactly once and that no
  // other environment message appears.
  EXPECT_EQ(count_of(rain.out, "environment 'demo_rain.env' not loaded: "), 1u) << rain.out;
  EXPECT_EQ(count_of(rain.out, "environment '"), 1u) << rain.out;

  // The same damaged copy in clear weather prints no environment message, so the report depends on
  // the weather that is asked for.
  const ChildResult clear = s.run(
      {"--route", route, "--no-sound", "--weather", "clear", "--capture", "c.ppm", "--capture-at", "0.3"});
  ASSERT_EQ(clear.exit_code, 0) << clear.out << clear.err;
  EXPECT_EQ(count_of(clear.out, "environment '"), 0u) << clear.out;
}

// Pixels close to the centre line's yellow.
size_t track_yellow(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string ppm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string header = "P6\n1280 720\n255\n";
  // Anything but a complete 1280 by 720 image gives 0, a missing file included. The expected size
  // is 16 header bytes plus 2,764,800 bytes of pixels.
  if (ppm.size() != header.size() + 1280 * 720 * 3 || ppm.compare(0, header.size(), header) != 0) return 0;
  size_t n = 0;
  for (size_t at = header.size(); at + 2 < ppm.size(); at += 3) {
    // char may be signed, in which case a full red of 255 would read as -1 without the cast.
    const int r = std::uint8_t(ppm[at]), g = std::uint8_t(ppm[at + 1]), b = std::uint8_t(ppm[at + 2]);
    // Accepts red from 243, green from 198 to 222 and blue up to 12; the comparison adds 1 for a
    // match and 0 otherwise.
    n += std::abs(r - 255) <= 12 && std::abs(g - 210) <= 12 && b <= 12;
  }
  return n;
}

// Captures the same fixed view twice, first with the setting on and then with the settings file
// removed, so the setting is what should make the yellow pixels differ.
TEST(RouteWorldProgram, TheTrackLinesShowWhenTheSettingSaysSo) {
  ASSERT_TRUE(demo().ok());
  const WorldRun s;
  const std::string route = (demo().root() / "ROUTES/Demo").string();
  // Straight down on the main line beside the halt.
  const fs::path view = s.dir / "down.view";
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the viewer is started to read it.
  std::ofstream(view)
      << "mode = route\ncontent = ROUTES/Demo\ntile_x = 0\ntile_z = 0\nx = 10\ny = 40\nz = -13.4\n"
      << "target_x = 10\ntarget_y = 40\ntarget_z = -13.4\nyaw = 1.5708\npitch = 1.4\n"
      << "distance = 10\nfly = 1\ntime_of_day = 43200\nseason = 1\nweather = 0\nexperimental = 0\n";
  tarvelo::test_support::write_file(s.settings(), "track_lines=1\n");
  const ChildResult shown = s.run({"--route", route, "--no-sound", "--view", view.string(), "--capture",
                                   "on.ppm", "--capture-at", "0.3"});
  ASSERT_EQ(shown.exit_code, 0) << shown.out << shown.err;
  EXPECT_GT(track_yellow(s.dir / "on.ppm"), 50u);

  // The first run may have saved settings of its own; removing the file makes the second one start
  // from the defaults.
  fs::remove(s.settings());
  const ChildResult hidden = s.run({"--route", route, "--no-sound", "--view", view.string(), "--capture",
                                    "off.ppm", "--capture-at", "0.3"});
  ASSERT_EQ(hidden.exit_code, 0) << hidden.out << hidden.err;
  EXPECT_EQ(track_yellow(s.dir / "off.ppm"), 0u);
  // The default must not be written back either. If the run saved no file, the text is empty and
  // the check holds as well.
  std::ifstream in(s.settings());
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved.find("track_lines"), std::string::npos) << saved;
}

}  // namespace
