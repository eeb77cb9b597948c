// The checker program on the demo installation and on small routes written by a script that
// works out the figures they must give.
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/compressed_simis.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace tarvelo::tools {
namespace {

namespace fs = std::filesystem;

demo::ScratchDemoRoot& demo_root() {
  static demo::ScratchDemoRoot root("track-check-demo");
  return root;
}

// The script's installation, written once per test program beside the demo root.
const fs::path& script_root() {
  static const fs::path root = [] {
    const fs::path out = demo_root().folder() / "script";
    fs::remove_all(out);
    const std::string script =
        test_support::source_dir() + "/tools/track_check/tests/tools/make_track_routes.py";
    EXPECT_EQ(test_support::run("python3 " + test_support::quote(script) + " " + test_support::quote(out)),
              0);
    return out;
  }();
  return root;
}

test_support::Outcome track_check(std::initializer_list<std::string> args, const std::string& tail = "") {
  std::string command = test_support::quote(test_support::built(TARVELO_TRACK_CHECK_EXE));
  for (const std::string& a : args) command += " " + test_support::quote(a);
  return test_support::output(command + tail);
}

// Only the timings may differ between two runs.
std::string without_timings(const std::string& report) {
  return std::regex_replace(report, std::regex("; [0-9]+ ms\n"), "; ms\n");
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(TrackCheckProgram, CommandLineAndRoots) {
  const auto usage = track_check({}, " 2>/dev/null");
  EXPECT_EQ(usage.code, 64);
  EXPECT_EQ(usage.out, "usage: tarvelo-track-check <installation root> [route...]\n");

  const fs::path folder = demo_root().folder() / "roots";
  fs::create_directories(folder / "empty");
  std::ofstream(folder / "file") << "x";
  for (const fs::path& bad : {folder / "missing", folder / "file"}) {
    const auto r = track_check({bad.string()});
    EXPECT_EQ(r.code, 1) << bad;
    EXPECT_EQ(r.out, "installation root " + bad.string() + ": not a folder\n");
  }
  const auto empty = track_check({(folder / "empty").string()});
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.out, "track check: all strict checks passed\n");
}

TEST(TrackCheckProgram, DemoPassesAndRepeats) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const auto first = track_check({root});
  EXPECT_EQ(first.code, 0) << first.out;
  EXPECT_EQ(first.out.find("FAIL"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("\ntrack check: all strict checks passed\n"), std::string::npos) << first.out;
  std::smatch paths;
  ASSERT_TRUE(std::regex_search(first.out, paths, std::regex("  paths: ([0-9]+) of ([0-9]+) resolve")))
      << first.out;
  EXPECT_EQ(paths[1], paths[2]);
  EXPECT_NE(paths[1], "0");
  for (const char* line : {"  rides: 200 x 20 km requested, ", "  look-ahead (20 km, next signal): ",
                           "  switch shapes: ", "  joints: ", "  TrackObj agreement: ", "  speed posts: "})
    EXPECT_NE(first.out.find(line), std::string::npos) << line << "\n" << first.out;

  const auto second = track_check({root});
  EXPECT_EQ(without_timings(first.out), without_timings(second.out));
}

// The demo's nodes meet at their junctions (pins included), and its switches are animated.
TEST(TrackCheckProgram, DemoJointsCloseAndItsSwitchesMove) {
  ASSERT_TRUE(demo_root().ok());
  const auto r = track_check({demo_root().root().string(), "Demo"});
  ASSERT_EQ(r.code, 0) << r.out;
  std::smatch joints;
  ASSERT_TRUE(std::regex_search(r.out, joints,
                                std::regex("\n  joints: [1-9][0-9]*, median [0-9.]+ m, p95 [0-9.]+ m, max "
                                           "([0-9.]+) m\n((    .*\n)*)")))
      << r.out;
  EXPECT_LT(std::stod(joints[1]), 0.01) << r.out;
  // The worst joints listed under it: pins and sections alike meet within 1 cm.
  const std::string worst = joints[2];
  const std::regex gap("node [0-9]+ (->|#) ?[0-9]+: ([0-9.]+) m");
  size_t listed = 0;
  for (auto it = std::sregex_iterator(worst.begin(), worst.end(), gap); it != std::sregex_iterator(); ++it) {
    ++listed;
    EXPECT_LT(std::stod((*it)[2]), 0.01) << it->str();
  }
  EXPECT_EQ(listed, 5u) << worst;
  EXPECT_EQ(r.out.find("no animation"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  switch shapes: 2 (0 not loadable)\n    2 x 2 frames, 2 animated nodes\n"),
            std::string::npos)
      << r.out;
}

// A compressed binary tile beside the text tiles: its track objects cannot be compared, which is
// a strict failure that names the tile, while the text tiles are still compared.
TEST(TrackCheckProgram, AWorldTileThatCannotBeReadFailsTheCheck) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path root = demo_root().folder() / "binary-tile";
  fs::remove_all(root);
  fs::copy(demo_root().root(), root, fs::copy_options::recursive);
  test_support::write_file(root / "ROUTES/Demo/WORLD/w+000000+000001.w",
                           test_support::compressed_binary_world_tile());
  const auto r = track_check({root.string(), "Demo"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(
      r.out.find("\n  FAIL Demo: world tile w+000000+000001.w cannot be read: binary SIMIS file; only text "
                 "files can be read\n"),
      std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n  TrackObj agreement: "), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\ntrack check: FAILURES\n")) << r.out;
}

TEST(TrackCheckProgram, EachRouteReportsAsItsSoloRun) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const auto solo = track_check({root, "Demo"});
  ASSERT_EQ(solo.code, 0) << solo.out;
  const std::string tail = "track check: all strict checks passed\n";
  const std::string report = without_timings(solo.out.substr(0, solo.out.size() - tail.size()));
  // A route that is not there is reported and passed over; the generator starts afresh per route.
  const auto several = track_check({root, "Demo", "NOPE", "Demo"});
  EXPECT_EQ(several.code, 0);
  const std::string expected_start = report + "NOPE: not loaded: ";
  const std::string got = without_timings(several.out);
  ASSERT_EQ(got.substr(0, expected_start.size()), expected_start) << got;
  EXPECT_EQ(got.substr(got.size() - report.size() - tail.size()), report + tail);
}

TEST(TrackCheckProgram, ScriptRoutesGiveTheirWorkedOutLines) {
  const fs::path root = script_root();
  size_t routes = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(root / "expected")) {
    const std::string route = entry.path().stem().string();
    std::ifstream in(entry.path());
    const auto r = track_check({root.string(), route});
    ++routes;
    const std::vector<std::string> got = lines_of(r.out);
    for (std::string line; std::getline(in, line);) {
      const bool absent = !line.empty() && line[0] == '!';
      const std::string want = absent ? line.substr(1) : line;
      bool seen = false;
      for (const std::string& g : got) seen = seen || g.rfind(want, 0) == 0;
      EXPECT_EQ(seen, !absent) << route << ": " << line << "\n" << r.out;
    }
  }
  EXPECT_EQ(routes, 19u);
}

// Dynamic track whose sections, shapes and Dyntrack objects hold pieces of no length loads whole;
// entries that cannot be laid are left out, each with one line, and the rest is kept.
TEST(TrackCheckProgram, DynamicTrackOfNoLengthIsKeptAndEachBadEntryLeftOutOnce) {
  const fs::path root = script_root();
  const auto count = [](const std::string& out, const std::string& part) {
    size_t n = 0;
    for (const std::string& line : lines_of(out)) n += line.find(part) != std::string::npos;
    return n;
  };
  const auto good = track_check({root.string(), "DYN"});
  EXPECT_EQ(good.code, 0) << good.out;
  EXPECT_EQ(count(good.out, "left out"), 0u) << good.out;
  EXPECT_EQ(count(good.out, "unknown"), 0u) << good.out;
  EXPECT_EQ(count(good.out, "  Dyntrack: 2 objects, 6 pieces (2 of no length), 1050.000 m laid; "), 1u)
      << good.out;

  const auto bad = track_check({root.string(), "DYNBAD"});
  EXPECT_EQ(bad.code, 0) << bad.out;
  EXPECT_EQ(count(bad.out, "unknown"), 0u) << bad.out;
  std::ifstream in(root / "expected" / "DYNBAD.txt");
  size_t left_out = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("left out") == std::string::npos) continue;
    ++left_out;
    EXPECT_EQ(count(bad.out, line), 1u) << line << "\n" << bad.out;
  }
  EXPECT_EQ(left_out, 9u);
  EXPECT_EQ(count(bad.out, "left out"), left_out) << bad.out;
  EXPECT_EQ(count(bad.out, "  Dyntrack: 2 objects, 6 pieces (2 of no length), 1050.000 m laid; "), 1u)
      << bad.out;
}

TEST(TrackCheckProgram, ProblemLinesAndExitCodes) {
  const fs::path root = script_root();
  const auto count_problems = [](const std::string& out) {
    size_t n = 0;
    for (const std::string& line : lines_of(out)) n += line.rfind("    bad", 0) == 0;
    return n;
  };
  EXPECT_EQ(count_problems(track_check({root.string(), "PATHS10"}).out), 2u);
  // Twelve that do not resolve and one file that cannot be read: none goes unsaid.
  const auto twelve = track_check({root.string(), "PATHS12"});
  EXPECT_EQ(count_problems(twelve.out), 8u);
  EXPECT_NE(twelve.out.find("\n    bad07: the path has fewer than two points\n    and 5 more\n"),
            std::string::npos)
      << twelve.out;
  EXPECT_EQ(twelve.code, 0);

  // Dangling pins are track ends, never failures.
  EXPECT_EQ(track_check({root.string(), "ONEPIN"}).code, 0);
  EXPECT_EQ(track_check({root.string(), "DANGLE"}).code, 0);
  // A failing route first and a passing one after it still fails the run.
  const auto mixed = track_check({root.string(), "GAPFAIL", "PASS3"});
  EXPECT_EQ(mixed.code, 1);
  EXPECT_TRUE(mixed.out.ends_with("\ntrack check: FAILURES\n")) << mixed.out;
  // Every route of the root, in the listing's order.
  const auto all = track_check({root.string()});
  EXPECT_EQ(all.code, 1);
  for (const char* route : {"PASS3: ", "GRAPH: ", "POSTS: ", "SWITCHES: "})
    EXPECT_NE(("\n" + all.out).find(std::string("\n") + route), std::string::npos) << route << "\n"
                                                                                   << all.out;
}

}  // namespace
}  // namespace tarvelo::tools
