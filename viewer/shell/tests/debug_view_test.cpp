// Saved view files: the written layout, a round trip, the reading rules and where a name points.

#include <gtest/gtest.h>
#include <unistd.h>

#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/shell/views/debug_view.h"

namespace {

using namespace tarvelo::viewer;
namespace fs = std::filesystem;
using tarvelo::test_support::read_file;
using tarvelo::test_support::TempDir;
using tarvelo::test_support::write_file;

// The values strain the text format: a non-ASCII root, a space in the content, doubles with more
// than ten digits, very large and very small magnitudes, and negative tiles.
DebugView sample() {
  DebugView v;
  v.root = "/srv/rts/Игра";
  v.mode = "route";
  v.content = "ROUTES/Dusk line";
  v.tile_x = -6112;
  v.tile_z = 14921;
  v.x = 1023.123456789123;
  v.y = 0.000012345678912;
  v.z = -1e22;
  v.target_x = 1.0 / 3.0;
  v.target_y = 2;
  v.target_z = -0.5;
  v.yaw = 3.14159274f;
  v.pitch = -0.2f;
  v.distance = 1234567.875f;
  v.fly = false;
  v.time_of_day = 86399;
  v.season = 3;
  v.weather = 2;
  v.experimental = true;
  return v;
}

// Rounding to ten significant digits shifts a value by at most 5 parts in 10^10, so a relative
// bound of 1e-9 leaves room for it. The bound scales with the first argument: if that is 0, the
// second must be exactly 0.
bool same_to_ten_digits(double a, double b) { return std::abs(a - b) <= std::abs(a) * 1e-9; }

TEST(DebugView, WritesTheHeaderAndNineteenEntriesAndReadsThemBack) {
  TempDir dir;
  // Nothing creates "nested" beforehand, so saving has to make the missing folder itself.
  const fs::path file = dir / "nested" / "dusk.view";
  std::string error;
  ASSERT_TRUE(save_debug_view(file, sample(), error)) << error;
  const std::string text = read_file(file);
  EXPECT_EQ(text.substr(0, text.find('\n')),
            "# Tarvelo viewer debug view: tarvelo_viewer --window --view dusk.view");
  // Each search text starts with a newline and spans several entries, so it checks their order and
  // that nothing stands between them.
  EXPECT_NE(text.find("\nroot = /srv/rts/Игра\nmode = route\ncontent = ROUTES/Dusk line\ntile_x = -6112\n"),
            std::string::npos);
  // Doubles are written with ten significant digits and switch to an exponent when small or large:
  // 0.000012345678912 becomes 1.234567891e-05.
  EXPECT_NE(text.find("\nx = 1023.123457\ny = 1.234567891e-05\nz = -1e+22\ntarget_x = 0.3333333333\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\nfly = 0\ntime_of_day = 86399\nseason = 3\nweather = 2\nexperimental = 1\n"),
            std::string::npos);

  const auto back = load_debug_view(file, error);
  ASSERT_TRUE(back) << error;
  const DebugView v = sample();
  EXPECT_EQ(back->root, v.root);
  EXPECT_EQ(back->tile_x, v.tile_x);
  for (auto [a, b] : {std::pair{back->x, v.x}, {back->y, v.y}, {back->z, v.z}, {back->target_x, v.target_x}})
    EXPECT_TRUE(same_to_ten_digits(a, b)) << a << " " << b;
  // Floats are compared exactly, unlike the doubles above, because nine significant digits already
  // identify a float and the file holds ten.
  EXPECT_EQ(back->yaw, v.yaw);
  EXPECT_EQ(back->distance, v.distance);
  EXPECT_EQ(back->fly, false);
  EXPECT_EQ(back->experimental, true);
  EXPECT_EQ(back->time_of_day, v.time_of_day);
}

TEST(DebugView, ReadsHandWrittenFilesByTheRules) {
  // Besides the values checked below, the text covers carriage returns, tabs and spaces around
  // values, indented comments, a line without an equals sign and an unknown key, none of which
  // stops the reading.
  const DebugView v = parse_debug_view(
      "# comment = ignored\r\n"
      "mode = shape\r\n"
      "content=\tGLOBAL/SHAPES/a.s \r\n"
      "  # note = 1\n"
      "yaw=1.5\n"
      "pitch = 0.25\n"
      "pitch = 0.75\n"
      "no equals here\n"
      "fly = 2\n"
      "time_of_day = 3600.9xyz\n"
      "season = summer\n"
      "weather = 1e400\n"
      "tile_x = 1e12\n"
      "tile_z = -1e12\n"
      "x = nan\n"
      "distance = 1e300\n"
      "unknown = 5\n");
  EXPECT_EQ(v.mode, "shape");
  EXPECT_EQ(v.content, "GLOBAL/SHAPES/a.s");
  EXPECT_EQ(v.yaw, 1.5f);
  // The key appears twice, and the later line wins.
  EXPECT_EQ(v.pitch, 0.75f);
  EXPECT_TRUE(v.fly);
  // The leading number counts, the text after it is dropped and the fraction is cut off: 3600.9xyz
  // gives 3600.
  EXPECT_EQ(v.time_of_day, 3600);
  EXPECT_EQ(v.season, 0);
  // 1e400 does not fit even a double and gives 0, whereas 1e12 below is a valid double that is
  // only too big for 32 bits and therefore saturates.
  EXPECT_EQ(v.weather, 0) << "out of range reads as 0";
  EXPECT_EQ(v.tile_x, INT32_MAX) << "integers saturate";
  EXPECT_EQ(v.tile_z, INT32_MIN);
  EXPECT_EQ(v.x, 0) << "NaN is no number";
  // 1e300 fits a double but not a float, so it stops at the largest float.
  EXPECT_EQ(v.distance, FLT_MAX);
  EXPECT_FALSE(v.experimental) << "a missing key reads as 0";
  EXPECT_EQ(v.root, "");
}

TEST(DebugView, LoadingNamesTheFileThatCannotBeOpenedOrLacksModeOrContent) {
  TempDir dir;
  std::string error;
  EXPECT_FALSE(load_debug_view(dir / "none.view", error));
  EXPECT_EQ(error, "cannot open " + (dir / "none.view").string());
  write_file(dir / "half.view", "mode = route\n");
  // Parsing alone accepts missing keys; it is loading that insists on mode and content.
  EXPECT_FALSE(load_debug_view(dir / "half.view", error));
  EXPECT_EQ(error, (dir / "half.view").string() + ": mode or content missing");
  // half.view is a regular file, so it cannot serve as the parent folder and the save must fail.
  EXPECT_FALSE(save_debug_view(dir / "half.view" / "x.view", sample(), error));
  EXPECT_EQ(error, "cannot write " + (dir / "half.view" / "x.view").string());
}

TEST(DebugView, NamesResolveIntoTheViewsFolderUnlessTheyArePaths) {
  TempDir dir;
  const fs::path folder = dir / "debug_views";
  const fs::path here = fs::current_path();
  // Names are looked up relative to the working folder, which belongs to the whole process. It is
  // restored at the end so that later tests do not run from the temporary folder.
  fs::current_path(dir.path());
  write_file(dir / "last", "");
  write_file(dir / "morning", "");
  // "last" goes to the views folder even though a file of that name exists in the working folder;
  // "morning" below, in the same situation, stays a plain path.
  EXPECT_EQ(find_debug_view_in("last", folder), folder / "last.view");
  EXPECT_EQ(find_debug_view_in("views/dusk", folder), fs::path("views/dusk"));
  EXPECT_EQ(find_debug_view_in("/abs/dusk", folder), fs::path("/abs/dusk"));
  EXPECT_EQ(find_debug_view_in("morning", folder), fs::path("morning"));
  EXPECT_EQ(find_debug_view_in("dusk", folder), folder / "dusk.view");
  // A name that brings its own extension keeps it, and .view is added only where there is none.
  EXPECT_EQ(find_debug_view_in("dusk.txt", folder), folder / "dusk.txt");
  fs::current_path(here);
}

}  // namespace
