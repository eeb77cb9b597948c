// Normal runs of the simulator's window that take seconds each: a focused run with a frame limit,
// long enough for the periodic performance line, and the saved geometry applied at start.

#include <gtest/gtest.h>

#include <regex>

#include "shape_run.h"

#include "tarvelo/test_support/paths.h"

namespace {

using namespace tarvelo::viewer::testing;
using tarvelo::test_support::quote;

TEST(WindowPacing, AFocusedRunWithALimitOf50ReportsAbout50FramesASecondEveryTenSeconds) {
  const ShapeRun s;
  // A small window keeps each frame cheap, so a loaded machine still reaches the limit.
  tarvelo::test_support::write_file(s.dir / "data/Tarvelo/viewer_state.ini",
                                    "fps_limit=50\nwindow_game=0 0 320 200 0\n");
  Child child(tarvelo::test_support::built(TARVELO_VIEWER), {"--window", "--shape", s.shape.string()},
              s.setup());
  ASSERT_TRUE(child.wait_for_output("surface format: ", std::chrono::seconds(10)));
  const std::string window = visible_window(child.pid());
  ASSERT_FALSE(window.empty()) << "no visible window of the viewer";
  // Without a window manager only the input focus can be set; activation is tried for one.
  tarvelo::test_support::run("xdotool windowactivate " + window + " >/dev/null 2>&1");
  ASSERT_EQ(tarvelo::test_support::run("xdotool windowfocus --sync " + window), 0);

  const bool reported = child.wait_for_output("perf: ", std::chrono::seconds(14));
  tarvelo::test_support::run("python3 " + quote(close_tool) + " " + window);
  const ChildResult r = child.finish();
  ASSERT_TRUE(reported) << r.out << r.err;
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;

  const std::regex perf(R"(perf: (\d+) fps, ([0-9.]+) ms avg)");
  int lines = 0;
  for (auto it = std::sregex_iterator(r.out.begin(), r.out.end(), perf); it != std::sregex_iterator(); ++it) {
    ++lines;
    const int fps = std::stoi((*it)[1]);
    const double avg_ms = std::stod((*it)[2]);
    // Above 30 shows the focused pacing, not the background one; a busy machine may fall short.
    // The line's figures are of its last window of half a second or more, which holds one frame
    // beyond its periods when a frame caught up on a late one: 26 frames in 0.51 s read 51 fps.
    EXPECT_GE(fps, 36) << it->str();
    EXPECT_LE(fps, 51) << it->str();
    EXPECT_GE(avg_ms, 19.5) << it->str();
  }
  EXPECT_EQ(lines, 1) << "one line each 10 s:\n" << r.out;
}
// The saved geometry at start: sizes clamped to 320 x 200 .. 16384, a position off every monitor
// dropped (the window then sits where the X server puts it), an on-screen one kept.
TEST(WindowProgram, TheSavedGeometryIsClampedAndAnOffMonitorPositionDropped) {
  struct Case {
    const char* saved;
    const char* position;
    const char* size;
  };
  const Case cases[] = {
      {"100 100 100 100 0", "100,100", "320x200"},
      {"0 0 99999 720 1", "0,0", "16384x720"},
      {"5000 5000 800 600 0", "0,0", "800x600"},
  };
  const std::regex shown(R"(Position: (-?\d+,-?\d+)[^\n]*\n\s*Geometry: (\d+x\d+))");
  for (const Case& c : cases) {
    const ShapeRun s;
    tarvelo::test_support::write_file(s.dir / "data/Tarvelo/viewer_state.ini",
                                      std::string("window_game=") + c.saved + "\n");
    Child child(tarvelo::test_support::built(TARVELO_VIEWER), {"--window", "--shape", s.shape.string()},
                s.setup());
    const bool started = child.wait_for_output("surface format: ", std::chrono::seconds(10));
    const std::string window = started ? visible_window(child.pid()) : "";
    const auto geometry = tarvelo::test_support::output("xdotool getwindowgeometry " + window);
    if (!window.empty()) tarvelo::test_support::run("python3 " + quote(close_tool) + " " + window);
    const ChildResult r = child.finish();
    ASSERT_FALSE(window.empty()) << c.saved << "\n" << r.out << r.err;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(geometry.out, m, shown)) << geometry.out;
    EXPECT_EQ(m[1], c.position) << c.saved;
    EXPECT_EQ(m[2], c.size) << c.saved;
    EXPECT_EQ(r.exit_code, 0) << c.saved << "\n" << r.out << r.err;
  }
}

}  // namespace
