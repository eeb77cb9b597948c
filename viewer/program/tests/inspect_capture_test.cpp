// The inspector in capture runs of the simulator on the demo, under Xvfb: from a saved view 10 m
// east of the station's face, F12 and a click at the middle choose the station, its report is
// printed after the run, and its yellow outline is in the picture only when the inspector is.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "child_process.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvelo::viewer::testing;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_inspect_display_tests");
  return root;
}

// The station stands at x -9 with its east face at x -3; the eye is at x 7, looking west.
fs::path station_view(const fs::path& dir) {
  const fs::path file = dir / "station.view";
  std::ofstream(file) << "mode = route\ncontent = ROUTES/Demo\ntile_x = 0\ntile_z = 0\nx = 7\ny = 4.5\n"
                         "z = -13.44\ntarget_x = 7\ntarget_y = 4.5\ntarget_z = -13.44\nyaw = 1.5708\n"
                         "pitch = 0\ndistance = 10\nfly = 1\ntime_of_day = 43200\nseason = 1\nweather = 0\n"
                         "experimental = 0\n";
  return file;
}

ChildResult capture(const fs::path& dir, const std::string& picture, bool inspect) {
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.directory = dir;
  std::vector<std::string> args{"--window",   "--route", (demo().root() / "ROUTES/Demo").string(),
                                "--no-sound", "--view",  station_view(dir).string(),
                                "--capture",  picture,   "--capture-at",
                                "3"};
  // F12 comes halfway to the capture and the click a frame later, so the capture must leave room for
  // a frame between them: the first frames after loading take half a second on a CPU rasterizer.
  if (inspect) args.push_back("--capture-inspect");
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER), args, setup);
}

// Pixels of the outline's yellow (255, 224, 32) in a binary PPM, with some room for blending.
std::size_t yellow_pixels(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string ppm((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t at = 0;
  for (int lines = 0; lines < 3 && at != std::string::npos; ++lines) at = ppm.find('\n', at + 1);
  if (at == std::string::npos) return 0;
  std::size_t count = 0;
  for (std::size_t i = at + 1; i + 2 < ppm.size(); i += 3) {
    const auto r = static_cast<unsigned char>(ppm[i]), g = static_cast<unsigned char>(ppm[i + 1]),
               b = static_cast<unsigned char>(ppm[i + 2]);
    if (r > 200 && g > 180 && g < 250 && b < 90) ++count;
  }
  return count;
}

TEST(InspectCapture, AClickChoosesTheStationWhichIsOutlinedOnlyWithTheInspector) {
  ASSERT_TRUE(demo().ok());
  const tarvelo::test_support::TempDir dir("tarvelo-inspect-capture");
  fs::create_directories(dir / "data/Tarvelo");
  std::ofstream(dir / "data/Tarvelo/viewer_state.ini") << "language=en\n";

  const ChildResult shown = capture(dir.path(), "shown.ppm", true);
  ASSERT_EQ(shown.exit_code, 0) << shown.err;
  EXPECT_NE(
      shown.out.find("\ninspector: open, object DemoStation.s (ROUTES/Demo/SHAPES/DemoStation.s), Static "
                     "UiD 34, 1 primitive states (0 FullBright)\n"),
      std::string::npos)
      << shown.out;
  const ChildResult hidden = capture(dir.path(), "hidden.ppm", false);
  ASSERT_EQ(hidden.exit_code, 0) << hidden.err;
  EXPECT_EQ(hidden.out.find("inspector:"), std::string::npos);

  const std::size_t with = yellow_pixels(dir / "shown.ppm");
  const std::size_t without = yellow_pixels(dir / "hidden.ppm");
  EXPECT_GT(with, 500u);
  EXPECT_LT(without * 10, with) << with << " " << without;
}

}  // namespace
