// The inspector in capture runs of the simulator on the demo, under Xvfb: from a saved view 10 m
// east of the station's face, F12 and a click at the middle choose the station, its report is
// printed after the run, and its yellow outline is in the picture only when the inspector is. A
// FullBright station kept lit as an ordinary surface by the panel probe's save is ordinary at the
// next start, since the mod is mounted then.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "capture_picture.h"
#include "child_process.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/line_session.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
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

ChildResult capture(const fs::path& dir, const std::string& picture, bool inspect,
                    const fs::path& root = demo().root()) {
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.directory = dir;
  std::vector<std::string> args{"--window",   "--route", (root / "ROUTES/Demo").string(),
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
  const tarvelo::viewer::testing::CapturePicture picture =
      tarvelo::viewer::testing::read_capture_picture(file);
  std::size_t count = 0;
  for (std::size_t i = 0; i < picture.pixels(); ++i) {
    const unsigned char* c = picture.px.data() + 3 * i;
    if (c[0] > 200 && c[1] > 180 && c[1] < 250 && c[2] < 90) ++count;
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

// The station's one vertex state made FullBright (-8 in place of -5) in the compressed shape.
void make_station_fullbright(const fs::path& dir, const fs::path& root) {
  const fs::path script = dir / "fullbright.py";
  std::ofstream(script) << "import struct, sys, zlib\n"
                           "p = sys.argv[1]\n"
                           "d = open(p, 'rb').read()\n"
                           "assert d[:8] == b'SIMISA@F'\n"
                           "body = zlib.decompress(d[16:])\n"
                           "old = struct.pack('<5I', 0, 0, 0xFFFFFFFB, 0, 2)\n"
                           "assert body.count(old) == 1\n"
                           "body = body.replace(old, struct.pack('<5I', 0, 0, 0xFFFFFFF8, 0, 2))\n"
                           "open(p, 'wb').write(b'SIMISA@F' + struct.pack('<I', len(body)) + b'@@@@' + "
                           "zlib.compress(body, 9))\n";
  ASSERT_EQ(tarvelo::test_support::run("python3 '" + script.string() + "' '" +
                                       (root / "ROUTES/Demo/SHAPES/DemoStation.s").string() + "'"),
            0);
}

const char* kReport =
    "\ninspector: open, object DemoStation.s (ROUTES/Demo/SHAPES/DemoStation.s), Static UiD 34, "
    "1 primitive states (%d FullBright)\n";

std::string report(int fullbright) {
  char text[200];
  std::snprintf(text, sizeof text, kReport, fullbright);
  return text;
}

TEST(InspectCapture, AFullBrightStationKeptLitInAModIsOrdinaryAtTheNextStart) {
  ASSERT_TRUE(demo().ok());
  const tarvelo::test_support::TempDir dir("tarvelo-inspect-mod");
  fs::create_directories(dir / "data/Tarvelo");
  std::ofstream(dir / "data/Tarvelo/viewer_state.ini") << "language=en\n";
  const fs::path root = demo().copy("fullbright");
  make_station_fullbright(dir.path(), root);

  const ChildResult before = capture(dir.path(), "before.ppm", true, root);
  ASSERT_EQ(before.exit_code, 0) << before.err;
  EXPECT_NE(before.out.find(report(1)), std::string::npos) << before.out;
  {
    tarvelo::test_support::LineSession probe(
        tarvelo::test_support::built(TARVELO_PANEL_PROBE_EXE), {root.string(), "Demo"},
        {"HOME=" + (dir / "home").string(), "XDG_DATA_HOME=" + (dir / "data").string()}, "ping", "pong");
    EXPECT_EQ(probe.ask("object 0 0 34"), "chosen DemoStation.s");
    EXPECT_EQ(probe.lines("rows").back(), "0|DemoStation.ace|TexDiff|FullBright|[ ]");
    EXPECT_EQ(probe.ask("lit 0 1"), "edits 1 unsaved 1");
    EXPECT_EQ(probe.lines("rows").back(), "0|DemoStation.ace|TexDiff|normal (FullBright)|[x]");
    EXPECT_EQ(probe.ask("mod tarvelo_edits"), "ok");
    EXPECT_EQ(probe.ask("save").rfind("message Saved: MODS_TARVELO/tarvelo_edits/ROUTES/Demo/SHAPES/"
                                      "DemoStation.s.tarvelo | The mod was added to tarvelo.ini",
                                      0),
              0u);
    EXPECT_EQ(probe.finish(), 0);
  }
  const ChildResult after = capture(dir.path(), "after.ppm", true, root);
  ASSERT_EQ(after.exit_code, 0) << after.err;
  EXPECT_NE(after.out.find(report(0)), std::string::npos) << after.out;
}

}  // namespace
