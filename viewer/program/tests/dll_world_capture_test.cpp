// What locomotive DLLs see of the world in capture runs of the simulator on the demo, under Xvfb:
// the host's fake kit library asks for the time and the items ahead, and the tests' own world.dll
// logs the nine speed limits, the time, night and tape integers and the track items each way.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;

// The static is built on the first call and shared by both tests, so each test picks its own copy
// name and log name inside it. Each test checks ok() before it uses the folder.
const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_dll_world_display_tests");
  return root;
}

// A copy of the demo whose engine names `dll`, copied from `built` into its folder.
fs::path with_dll(const std::string& name, const char* built, const std::string& dll) {
  const fs::path copy = demo().copy(name);
  const fs::path folder = copy / "TRAINS/TRAINSET/DemoLoco";
  // copy_file throws when the destination exists, so the fresh copy must not already hold a file
  // of this name.
  fs::copy_file(tarvelo::test_support::built(built), folder / dll);
  // The module is named by the bare file name it was just copied under, beside the engine file;
  // the two must stay the same.
  tarvelo::test_support::write_file(
      folder / "DemoLoco.rtseng",
      "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n\tLibraryModule ( " + dll + " )\n)\n");
  return copy;
}

// One capture run of the goods train at `time`; the log is the file the environment names.
std::vector<std::string> logged_run(const fs::path& root, const std::string& time,
                                    const std::vector<std::pair<std::string, std::string>>& env,
                                    const fs::path& log, bool tape) {
  // A new home for each run, so no settings or saved state pass from one run to the next.
  const tarvelo::test_support::TempDir home("tarvelo-dll-world");
  // A log left by an earlier run would be read as this run's lines; with it gone, a DLL that logs
  // nothing gives an empty result. Removing a file that isn't there is no error.
  fs::remove(log);
  ChildSetup setup;
  without_cloud_shadows(home / "data");
  setup.environment.push_back({"XDG_DATA_HOME", (home / "data").string()});
  setup.environment.push_back({"HOME", (home / "home").string()});
  for (const auto& e : env) setup.environment.push_back(e);
  setup.directory = home.path();
  std::vector<std::string> args{"--window",
                                "--route",
                                (root / "ROUTES/Demo").string(),
                                "--consist",
                                "Demo_Goods",
                                "--path",
                                "Demo_Main",
                                "--spawn",
                                "car",
                                "--no-sound",
                                "--capture",
                                "c.ppm",
                                "--capture-at",
                                "8",
                                "--time",
                                time};
  if (tape) args.push_back("--capture-tape");
  const ChildResult r = run_child(tarvelo::test_support::built(TARVELO_VIEWER), small_picture(args), setup);
  // EXPECT, since ASSERT can't be used in a function that returns a value. After a failed run the
  // lines logged so far are still returned.
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  std::vector<std::string> lines;
  // If the log was never created the stream fails and the result is empty, which the callers catch
  // by counting lines.
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Reads up to the first token that isn't a number. The line must begin with `head`, which callers
// test first: substr throws on a shorter line.
std::vector<double> numbers_after(const std::string& line, const std::string& head) {
  std::vector<double> out;
  std::istringstream in(line.substr(head.size()));
  for (double v; in >> v;) out.push_back(v);
  return out;
}

TEST(DllWorldCapture, TheKitLibraryGetsTheRouteLimitAndItemsAheadFromTen) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = with_dll("kit", TARVELO_KIT_DLL, "rts104.dll");
  const fs::path log = demo().folder() / "kit.log";
  const std::vector<std::string> lines = logged_run(
      root, "10:00:00", {{"TARVELO_FAKE_DLL_LOG", log.string()}, {"TARVELO_FAKE_DLL_ASK", "1"}}, log, false);
  std::size_t limits = 0, asks = 0;
  // 27.77 m/s is 100 km/h. regex_match takes the whole line, so both -1 values are required too.
  const std::regex limit("SpeedLimit set 27\\.77[0-9]* -1 -1");
  const std::regex ask("ask time ([0-9]+) .* items ([0-9]+)/([0-9]+) .*");
  for (std::string line : lines) {
    // Each line begins with the library's name.
    if (line.starts_with("rts104.dll ")) line.erase(0, 11);
    std::smatch m;
    if (line.starts_with("SpeedLimit")) {
      EXPECT_TRUE(std::regex_match(line, limit)) << line;
      ++limits;
    } else if (std::regex_match(line, m, ask)) {
      // 10:00:00 is 36000 s after midnight, and the clock only moves on from there.
      EXPECT_GE(std::stoi(m[1]), 36000) << line;
      EXPECT_EQ(m[2], m[3]) << line;
      EXPECT_GE(std::stoi(m[2]), 3) << line;
      ++asks;
    }
  }
  // The checks above run only on lines that were logged, so an empty log would pass without these
  // counts.
  EXPECT_GT(limits, 0u);
  EXPECT_GT(asks, 0u);
}

TEST(DllWorldCapture, TheWorldDllSeesLimitsNightTheTapeAndTheItemsAroundTheTrain) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = with_dll("world", TARVELO_WORLD_DLL, "world.dll");
  const fs::path log = demo().folder() / "world.log";
  // Both runs write the same log; the day's lines are already in memory when the night run removes
  // it.
  const auto run = [&](const char* time, bool tape) {
    return logged_run(root, time, {{"TARVELO_WORLD_DLL_LOG", log.string()}}, log, tape);
  };

  const std::vector<std::string> day = run("10:00:00", true);
  std::size_t limits = 0, worlds = 0, item_lines = 0;
  std::vector<int> tapes;
  for (const std::string& line : day) {
    if (line.starts_with("limits ")) {
      const std::vector<double> l = numbers_after(line, "limits ");
      // Fatal, because the checks below index up to l[8].
      ASSERT_EQ(l.size(), 9u) << line;
      for (const int i : {3, 6, 7, 8}) EXPECT_EQ(l[i], -1.0) << line;
      EXPECT_NEAR(l[0], 27.778, 0.001) << line;
      // 16.667 m/s is 60 km/h and 11.111 m/s is 40 km/h; either may come next, depending on where
      // the train is.
      EXPECT_TRUE(std::abs(l[1] - 16.667) < 0.001 || std::abs(l[1] - 11.111) < 0.001) << line;
      EXPECT_GT(l[2], 0) << line;
      EXPECT_LT(l[2], 3000) << line;
      // The next signal's speed and distance, or none of either.
      if (l[5] == -1.0)
        EXPECT_EQ(l[4], -1.0) << line;
      else
        EXPECT_GT(l[5], 0) << line;
      ++limits;
    } else if (line.starts_with("world ")) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, std::regex("world time ([0-9]+) night ([0-9]+) tape (-?[0-9]+)")))
          << line;
      EXPECT_EQ(m[2], "0") << line;
      tapes.push_back(std::stoi(m[3]));
      ++worlds;
    } else if (line.starts_with("items ")) {
      // Each item: kind, distance, distance from the rear, where and the record's number.
      const int mask = line[6] - '0';
      std::vector<std::vector<double>> items;
      std::istringstream in(line.substr(line.find(':') + 1));
      for (std::string entry; std::getline(in, entry, ';');) {
        std::istringstream fields(entry);
        std::vector<double> f;
        for (double v; fields >> v;) f.push_back(v);
        // Drops pieces without exactly five numbers, such as the blank after a final semicolon.
        if (f.size() == 5) items.push_back(f);
      }
      for (const auto& f : items) {
        EXPECT_NE(f[0], 1.0) << "a signal among the items: " << line;
        EXPECT_EQ(f[3], double(mask)) << line;
      }
      if (mask == 1) {
        ASSERT_FALSE(items.empty()) << line;
        // The distance from the rear less the distance ahead is the same length for every item,
        // whatever the item's place.
        for (const auto& f : items) EXPECT_NEAR(f[2] - f[1], items[0][2] - items[0][1], 0.2) << line;
        std::vector<double> platforms;
        double post = -1;
        for (const auto& f : items) {
          if (f[0] == 3.0) platforms.push_back(f[1]);
          // Keeps the first 60 km/h post in the list; -1 means none found yet.
          if (f[0] == 2.0 && std::abs(f[4] - 16.667) < 0.01 && post < 0) post = f[1];
        }
        if (platforms.size() >= 2) {
          // Differences cancel the train's own position: a post at 500 m puts the platforms at 630
          // m and 830 m.
          EXPECT_NEAR(platforms[1] - platforms[0], 200.0, 0.5) << line;
          EXPECT_NEAR(platforms[0] - post, 130.0, 0.5) << line;
          ++item_lines;
        }
      }
    }
  }
  EXPECT_GT(limits, 0u);
  EXPECT_GT(worlds, 0u);
  EXPECT_GT(item_lines, 0u);
  // The tape is 0 until it rolls on car 1, then 3; never 1.
  ASSERT_FALSE(tapes.empty());
  EXPECT_EQ(tapes.front(), 0);
  EXPECT_EQ(tapes.back(), 3);
  // The value may not fall back: 0, 0, 3, 3 passes and 0, 3, 0 fails.
  for (std::size_t i = 1; i < tapes.size(); ++i) EXPECT_GE(tapes[i], tapes[i - 1]);
  for (const int t : tapes) EXPECT_NE(t, 1);

  // Set by the first world line, so a night run that logs none fails.
  bool night = false;
  for (const std::string& line : run("02:00:00", false))
    if (line.starts_with("world ")) {
      EXPECT_NE(line.find(" night 1 "), std::string::npos) << line;
      night = true;
    }
  EXPECT_TRUE(night);
}

}  // namespace
