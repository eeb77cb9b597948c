// The track control window in a capture of the simulator, as a real process under Xvfb on
// lavapipe: with --track-control the map covers part of the picture with its track and the
// driven train on it; without it there is no map.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "capture_picture.h"
#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_track_control_display_tests");
  return root;
}

struct Shares {
  double background = 0;
  std::size_t track = 0;
  std::size_t driven = 0;
  bool driven_in_middle_third = false;
};

// Pixels of the map's exact colours in a captured frame.
Shares map_shares(const fs::path& ppm) {
  const tarvelo::viewer::testing::CapturePicture picture =
      tarvelo::viewer::testing::read_capture_picture(ppm);
  Shares s;
  if (picture.empty()) return s;
  const std::vector<unsigned char>& px = picture.px;
  const int width = picture.width;
  std::size_t background = 0, middle = 0;
  for (std::size_t i = 0; i < px.size() / 3; ++i) {
    const unsigned char r = px[3 * i], g = px[3 * i + 1], b = px[3 * i + 2];
    background += r == 204 && g == 255 && b == 204;
    s.track += r == 30 && g == 30 && b == 30;
    if (r == 200 && g == 30 && b == 200) {
      ++s.driven;
      const int x = int(i % std::size_t(width));
      middle += x >= width / 3 && x < 2 * width / 3;
    }
  }
  s.background = double(background) / double(px.size() / 3);
  s.driven_in_middle_third = middle > 0;
  return s;
}

const tarvelo::test_support::TempDir& work() {
  static const tarvelo::test_support::TempDir dir("tarvelo-track-control-program");
  return dir;
}

ChildResult capture(bool track_control) {
  const tarvelo::test_support::TempDir& dir = work();
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.directory = dir.path();
  without_cloud_shadows(dir / "data");
  std::vector<std::string> args{"--window",     "--route",    (demo().root() / "ROUTES/Demo").string(),
                                "--consist",    "Demo_Goods", "--path",
                                "Demo_Main",    "--spawn",    "car",
                                "--no-sound",   "--capture",  "c.ppm",
                                "--capture-at", "8"};
  if (track_control) args.emplace_back("--track-control");
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER), args, setup);
}

TEST(TrackControlProgram, TheMapShowsInTheCaptureOnlyWhenAskedFor) {
  ASSERT_TRUE(demo().ok());
  {
    const ChildResult r = capture(true);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    const Shares s = map_shares(work() / "c.ppm");
    EXPECT_GE(s.background, 0.10);
    EXPECT_GT(s.track, 0u);
    EXPECT_GT(s.driven, 0u) << "the driven train on the map";
    // The first opening centres the map on the train already on the track.
    EXPECT_TRUE(s.driven_in_middle_third);
  }
  {
    const ChildResult r = capture(false);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(map_shares(work() / "c.ppm").background, 0.0);
  }
}

}  // namespace
