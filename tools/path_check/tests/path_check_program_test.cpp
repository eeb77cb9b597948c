// The path checker on the demo installation and on copies with a path of its own.
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/test_support/compressed_simis.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Built on first use and shared by the tests of this process. A test that adds or replaces files
// works in a copy(), so that the numbering of paths and the exact reports expected elsewhere still
// hold.
demo::ScratchDemoRoot& demo_root() {
  static demo::ScratchDemoRoot root("path-check-demo");
  return root;
}

// Runs the built program through the shell. The arguments are quoted one by one; the tail is
// appended as it is, so that redirections in it take effect.
test_support::Outcome path_check(std::initializer_list<std::string> args, const std::string& tail = "") {
  std::string command = test_support::quote(test_support::built(TARVELO_PATH_CHECK_EXE));
  for (const std::string& a : args) command += " " + test_support::quote(a);
  return test_support::output(command + tail);
}

// What the program prints for the demo route before it turns to paths or junctions. There is no
// "moved signals" line, because the 3 signals matched within 30 m are already matched at distance
// 0.
const std::string kHeader =
    "Demo: 3 signal heads, 2 limit posts, route limit 100 km/h\n"
    "  route database: 3 signal units, 3 named, 3 at their TDB signal as RTS matches, 3 with the nearest "
    "within 30 m\n";

TEST(PathCheckProgram, UsageAndFailures) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  // Without a consist the command line is not valid. The order of the redirections matters: stderr
  // first joins the captured output, then stdout is thrown away, so the text compared is what went
  // to stderr.
  const auto usage = path_check({root, "Demo"}, " 2>&1 >/dev/null");
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(
      usage.out,
      "usage: tarvelo-path-check <installation root> <route> <consist> [path...] [--seconds N] [--together] "
      "[--following M]\n");
  // Both of these failures come before the header, so kHeader is not expected in their output.
  const auto missing_root = path_check({root + "/nothing", "Demo", "Demo_Goods"});
  EXPECT_EQ(missing_root.code, 1);
  EXPECT_EQ(missing_root.out, "installation root " + root + "/nothing: not a folder\n");
  const auto no_route = path_check({root, "Nope", "Demo_Goods"});
  EXPECT_EQ(no_route.code, 1);
  EXPECT_TRUE(no_route.out.starts_with("network: ")) << no_route.out;
  // The second number does not fit in 32 bits (the largest is 4294967295) and must still be echoed
  // uncut; "x" reads as 0 and is reported as junction 0.
  for (const char* number : {"9999", "99999999999", "x"}) {
    const auto r = path_check({root, "Demo", "Demo_Goods", "--junction", number});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, kHeader + "no junction " + (number[0] == 'x' ? "0" : number) + "\n");
  }
  // The demo has two paths, so #3 selects nothing. Each name that is not found gets its own line,
  // in the order given, before the run ends without paths.
  const auto no_paths = path_check({root, "Demo", "Demo_Goods", "Elsewhere", "#3"});
  EXPECT_EQ(no_paths.code, 1);
  EXPECT_EQ(no_paths.out, kHeader + "path Elsewhere: not found\npath #3: not found\nno paths\n");
  // A train that cannot be built is no failure of the check.
  const auto no_consist = path_check({root, "Demo", "Nope", "#1"});
  EXPECT_EQ(no_consist.code, 0);
  EXPECT_EQ(no_consist.out, kHeader + "  Demo_Loop: consist: consist not found\n");
}

// A world tile that cannot be read loses its signals, so the run cannot count as passed.
TEST(PathCheckProgram, AWorldTileThatCannotBeReadFailsTheCheck) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path root = demo_root().copy("binary_tile");
  test_support::write_file(root / "ROUTES/Demo/WORLD/w+000000+000001.w",
                           test_support::compressed_binary_world_tile());
  // Path #1 itself can be driven, so the exit code of 1 comes from the tile alone. The message
  // must also be the very first output, ahead of the header.
  const auto r = path_check({root.string(), "Demo", "Demo_Goods", "#1", "--seconds", "5"});
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_TRUE(
      r.out.starts_with("world tile w+000000+000001.w cannot be read: binary SIMIS file; only text files can "
                        "be read; its signals are not run\n"))
      << r.out;
}

TEST(PathCheckProgram, NamesThatSelectNoPathFailTheCheck) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("names");
  // A well-formed file head with no path in it: the name is found, but reading it fails. It takes
  // no number, so Demo_Main remains #2 below. The temporary stream closes at the end of the
  // statement, before the program reads the file.
  std::ofstream(copy / "ROUTES" / "Demo" / "PATHS" / "Demo_Broken.pat", std::ios::binary)
      << "SIMISA@@@@@@@@@@JINX0P0t______\r\n\r\nSerial ( 1 )\r\n";
  struct Case {
    std::vector<std::string> names;
    std::string reported;  // the "path" lines
    bool drives;           // Demo_Main is run
  };
  // A name that selects nothing fails the check but does not keep the other paths from being
  // driven. The last case selects one path both by number and by name, which is no error.
  const Case cases[] = {
      {{"Demo_Main", "Nope"}, "path Nope: not found\n", true},
      {{"Nope", "#2"}, "path Nope: not found\n", true},
      {{"Demo_Main", "Demo_Broken"}, "path Demo_Broken: no TrackPath block\n", true},
      // Names are compared exactly: case counts.
      {{"demo_main"}, "path demo_main: not found\n", false},
      {{"#2", "Demo_Main"}, "", true},
  };
  for (const Case& c : cases) {
    std::string command = test_support::quote(test_support::built(TARVELO_PATH_CHECK_EXE)) + " " +
                          test_support::quote(copy) + " Demo Demo_Goods --seconds 1";
    // Quoting is needed for more than blanks: an unquoted #2 would start a shell comment and
    // vanish from the command.
    for (const std::string& name : c.names) command += " " + test_support::quote(name);
    const auto r = test_support::output(command);
    const std::string context = ::testing::PrintToString(c.names) + "\n" + r.out;
    EXPECT_EQ(r.code, c.reported.empty() ? 0 : 1) << context;
    std::string reported;
    std::istringstream lines(r.out);
    // Only lines that begin with "path " are gathered; the results of driven paths are indented
    // and so stay out.
    for (std::string line; std::getline(lines, line);)
      if (line.starts_with("path ")) reported += line + "\n";
    EXPECT_EQ(reported, c.reported) << context;
    EXPECT_EQ(r.out.find("\n  #2 Demo_Main   leg 1/1 at ") != std::string::npos, c.drives) << context;
    EXPECT_EQ(r.out.ends_with("no paths\n"), !c.drives) << context;
  }
  // Without names every path is checked: the one that cannot be read is said, as a train that
  // cannot be placed is, and the others are driven.
  const auto all = path_check({copy.string(), "Demo", "Demo_Goods", "--seconds", "1"});
  // The same broken file gives exit code 1 when it is asked for by name, as above, but 0 here,
  // where no names were given.
  EXPECT_EQ(all.code, 0) << all.out;
  EXPECT_NE(all.out.find(kHeader + "path Demo_Broken: no TrackPath block\n"), std::string::npos) << all.out;
  EXPECT_NE(all.out.find("\n  #2 Demo_Main   leg 1/1 at "), std::string::npos) << all.out;
}

TEST(PathCheckProgram, JunctionAndReplanReports) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const auto junction = path_check({root, "Demo", "Demo_Goods", "--junction", "3"});
  EXPECT_EQ(junction.code, 0);
  // The whole output is compared, so this also shows that no path is driven once a junction has
  // been asked for.
  EXPECT_EQ(junction.out, kHeader +
                              "junction 3: 2 branches, MainRoute 0, selected 0\n"
                              "  trunk  pin -> node 2 (its end), 600 m, signals: along@560\n"
                              "  branch pin -> node 4 (its start), 600 m, signals: along@541\n"
                              "  branch pin -> node 5 (its start), 600 m, signals: along@506\n");
  // --replan wins wherever it stands, even as the value of --seconds.
  const auto replan = path_check({root, "Demo", "Demo_Goods", "--seconds", "--replan"});
  EXPECT_EQ(replan.code, 0);
  // Here a path goes by its number alone. The trailing ".*" lets through the optional "; first
  // difference" part, and the distances are left open.
  const std::regex line(
      "  #[12]: [0-9]+ m by the .pat, [0-9]+ m planned; same for [0-9]+ of [0-9]+ junctions.*\n");
  const std::string body = replan.out.substr(kHeader.size());
  EXPECT_TRUE(std::regex_search(body, line)) << replan.out;
  // The 4 is the number of junction passes in the first runs of both .pat files together; how many
  // of them the planned ways share is left open.
  EXPECT_TRUE(
      std::regex_search(body, std::regex("\n  junction passes as the authors chose them: [0-9]+ of 4\n$")))
      << replan.out;
}

TEST(PathCheckProgram, DrivesEachPathAndSummarises) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  const auto run = path_check({root, "Demo", "Demo_Goods", "--seconds", "120"});
  EXPECT_EQ(run.code, 0);
  // The length of the leg, 937 m, is fixed, while how far the train gets in 120 s is not, hence
  // the optional ", ARRIVED".
  const std::regex summary(
      "  #1 Demo_Loop   leg 1/1 at [0-9]+ of 937 m(, ARRIVED)?; ran [0-9]+ m, top [0-9]+ km/h, worst over "
      "the "
      "limit \\+[0-9]+\\.[0-9] km/h, [0-9]+ stops, [0-9]+ signals passed at danger\n");
  EXPECT_TRUE(std::regex_search(run.out, summary)) << run.out;
  EXPECT_NE(run.out.find("\n  #2 Demo_Main   leg 1/1 at "), std::string::npos) << run.out;
  // Two runs of the same set-up give the same report.
  EXPECT_EQ(path_check({root, "Demo", "Demo_Goods", "--seconds", "120"}).out, run.out);

  // --following puts a second train on the same path, and its summary line is told apart by the
  // word "ahead" after the number.
  const auto ahead = path_check({root, "Demo", "Demo_Goods", "#1", "--following", "300", "--seconds", "5"});
  EXPECT_NE(ahead.out.find("\n  #1 ahead Demo_Loop leg 1/1 at "), std::string::npos) << ahead.out;
  const auto together = path_check({root, "Demo", "Demo_Goods", "--together", "--seconds", "5"});
  EXPECT_NE(together.out.find("\n  #2 Demo_Main"), std::string::npos) << together.out;
}

// One train's summary line, read back from the report so that tests can check its numbers.
struct Summary {
  // From the "#" up to the padding before "leg", such as "#2 ahead Demo_Main".
  std::string label;
  // In whole metres, as the report prints them: the place reached and the length of the leg.
  double at = 0, of = 0;
  bool arrived = false;
  double worst = 0;  // km/h over the limit
  int passed_at_danger = 0;
  bool derailed = false;
};

std::vector<Summary> summaries(const std::string& out) {
  // The closing newline is only looked at, not consumed, because the next match has to begin with
  // it; otherwise the second of two adjacent summary lines would be missed. The lazy label leaves
  // its padding to " +leg", and "[^;\n]*" skips whatever else stands before the semicolon.
  const std::regex line(
      "\n  (#[^\n]*?) +leg [0-9]+/[0-9]+ at ([0-9]+) of ([0-9]+) m(, ARRIVED)?[^;\n]*; ran [0-9]+ m, top "
      "[0-9]+ km/h, worst over the limit \\+([0-9.]+) km/h, [0-9]+ stops, ([0-9]+) signals passed at "
      "danger(, DERAILED)?(?=\n)");
  std::vector<Summary> found;
  // The matches point into `out`, so it has to outlive the loop; the label is copied into the
  // Summary as a string.
  for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    found.push_back({m[1], std::stod(m[2]), std::stod(m[3]), m[4].matched, std::stod(m[5]), std::stoi(m[6]),
                     m[7].matched});
  }
  return found;
}

// The demo's goods train on each path, alone, with the other path's train at the same time, and
// behind a second train: it keeps to the limits, stops at signals at danger and at the end of its
// path, and never leaves the rails. The train ahead leaves the track at its end, so the one
// behind, after waiting at the signals, arrives too.
TEST(PathCheckProgram, DemoTrainsKeepLimitsSignalsAndEndPoints) {
  ASSERT_TRUE(demo_root().ok());
  const std::string root = demo_root().root().string();
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    // The labels expected in the report, one for each train, and all of them have to arrive.
    std::vector<std::string> arriving;
  };
  // The first two cases name no path and so run both; the third puts two trains on Demo_Main,
  // which is why both of its labels carry #2.
  const Case cases[] = {
      {"one by one", {}, {"#1 Demo_Loop", "#2 Demo_Main"}},
      {"together", {"--together"}, {"#1 Demo_Loop", "#2 Demo_Main"}},
      {"following", {"Demo_Main", "--following", "200"}, {"#2 ahead Demo_Main", "#2 Demo_Main"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string command = test_support::quote(test_support::built(TARVELO_PATH_CHECK_EXE));
    for (const std::string& a : {root, std::string("Demo"), std::string("Demo_Goods")})
      command += " " + test_support::quote(a);
    for (const std::string& a : c.extra) command += " " + test_support::quote(a);
    const auto r = test_support::output(command + " --seconds 1800");
    ASSERT_EQ(r.code, 0) << r.out;
    EXPECT_EQ(r.out.find("derailment:"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(" passed signal "), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("trains touched"), std::string::npos) << r.out;
    const std::vector<Summary> trains = summaries(r.out);
    // Stops here on a wrong count: the loop below would pass without checking anything if no
    // summary line had been recognised.
    ASSERT_EQ(trains.size(), c.arriving.size()) << r.out;
    for (const Summary& t : trains) {
      SCOPED_TRACE(t.label);
      // Up to 1 km/h over the limit is tolerated.
      EXPECT_LE(t.worst, 1.0);
      EXPECT_EQ(t.passed_at_danger, 0);
      EXPECT_FALSE(t.derailed);
      EXPECT_NE(std::find(c.arriving.begin(), c.arriving.end(), t.label), c.arriving.end());
      EXPECT_TRUE(t.arrived);
      // Both numbers are printed as whole metres, so one metre of difference is allowed: 936 of
      // 937 passes, 935 does not.
      EXPECT_LE(std::fabs(t.of - t.at), 1);  // stands at its end point
    }
  }
}

TEST(PathCheckProgram, AShortPathLeavesNoRoomForTheTrain) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("short");
  // Two points 10 m apart, at -875 and -865, which is too short to stand the goods train on.
  std::ofstream(copy / "ROUTES" / "Demo" / "PATHS" / "Demo_Short.pat", std::ios::binary)
      << "SIMISA@@@@@@@@@@JINX0P0t______\r\n\r\nSerial ( 1 )\r\nTrackPDPs (\r\n"
         "\tTrackPDP ( 0 0 0 0.1 -875 1 1 )\r\n\tTrackPDP ( 0 0 0 0.1 -865 1 1 )\r\n)\r\n"
         "TrackPath (\r\n\tTrPathName ( \"Demo_Short\" )\r\n\tTrPathFlags ( 00000000 )\r\n"
         "\tName ( \"Short\" )\r\n\tTrPathStart ( \"a\" )\r\n\tTrPathEnd ( \"b\" )\r\n"
         "\tTrPathNodes ( 2\r\n\t\tTrPathNode ( 00000000 1 4294967295 0 )\r\n"
         "\t\tTrPathNode ( 00000000 4294967295 4294967295 1 )\r\n\t)\r\n)\r\n";
  // A path of one point is usable but does not resolve.
  std::ofstream(copy / "ROUTES" / "Demo" / "PATHS" / "Demo_One.pat", std::ios::binary)
      << "SIMISA@@@@@@@@@@JINX0P0t______\r\n\r\nSerial ( 1 )\r\nTrackPDPs (\r\n"
         "\tTrackPDP ( 0 0 0 0.1 -875 1 1 )\r\n)\r\nTrackPath (\r\n\tTrPathName ( \"One\" )\r\n"
         "\tTrPathNodes ( 1\r\n\t\tTrPathNode ( 00000000 4294967295 4294967295 0 )\r\n\t)\r\n)\r\n";
  // Demo_One is selected by its file name; the TrPathName inside that file is "One".
  const auto r =
      path_check({copy.string(), "Demo", "Demo_Goods", "Demo_Short", "Demo_One", "--seconds", "1"});
  // Neither path can be driven, yet the check passes: both were found and read, and failing to
  // resolve a path or place a train is reported without changing the exit code.
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find("  Demo_Short: cannot place: not enough track behind the front for the train\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("  Demo_One: the path has fewer than two points\n"), std::string::npos) << r.out;
  // The replan report names it by its label and counts nothing for it.
  const auto replan = path_check({copy.string(), "Demo", "Demo_Goods", "Demo_One", "--replan"});
  // The 0 of 0 follows from the report skipping a path that does not resolve before its passes are
  // added to the total.
  EXPECT_EQ(replan.out, kHeader +
                            "  #3: the path has fewer than two points\n"
                            "  junction passes as the authors chose them: 0 of 0\n");
}

}  // namespace
}  // namespace tarvelo::tools

namespace tarvelo::tools {
namespace {

// A route laid with dynamic track, its sections in the route's own tsection.dat: a train runs
// over it from one end to the other.
TEST(PathCheckProgram, ATrainRunsOverDynamicTrackToItsEnd) {
  ASSERT_TRUE(demo_root().ok());
  const fs::path copy = demo_root().copy("dynamic");
  const std::string script =
      test_support::source_dir() + "/tools/track_check/tests/tools/make_track_routes.py";
  // Needs python3. The script adds the route Dyn to the copy, and without it the rest has nothing
  // to run on, so a failure ends the test here.
  ASSERT_EQ(test_support::run("python3 " + test_support::quote(script) + " " +
                              test_support::quote(copy.string()) + " --dynamic Dyn"),
            0);
  // No --seconds is given, so the program's default running time has to be enough for the train to
  // arrive.
  const auto r = path_check({copy.string(), "Dyn", "Demo_Goods"});
  EXPECT_EQ(r.code, 0) << r.out;
  // The word must not turn up anywhere in the output, be it in a message about the track or in a
  // result line.
  EXPECT_EQ(r.out.find("unknown"), std::string::npos) << r.out;
  EXPECT_TRUE(
      std::regex_search(r.out, std::regex("\n  #1 Dyn_Through +leg 1/1 at [0-9]+ of [0-9]+ m, ARRIVED;")))
      << r.out;
}

}  // namespace
}  // namespace tarvelo::tools
