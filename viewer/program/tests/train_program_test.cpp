// The simulator with a start train, as a real process under Xvfb on lavapipe: the train stands on
// its path and reports its status with the statistics; a consist, path, route or root that is not
// there is said on the screen and fails the start.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "capture_picture.h"
#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/consist_text.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/demo/dll_cab_content.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;

const tarvelo::demo::ScratchDemoRoot& demo() {
  static const tarvelo::demo::ScratchDemoRoot root("viewer_train_display_tests");
  return root;
}

const tarvelo::test_support::TempDir& work() {
  static const tarvelo::test_support::TempDir dir("tarvelo-train-program");
  static const bool settings_written = (without_cloud_shadows(dir / "data"), true);
  (void)settings_written;
  return dir;
}

ChildResult run_with_train(const std::vector<std::string>& train, const char* capture_at = "2",
                           const fs::path& root = demo().root()) {
  const tarvelo::test_support::TempDir& dir = work();
  ChildSetup setup;
  setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
  setup.environment.push_back({"HOME", (dir / "home").string()});
  setup.directory = dir.path();
  std::vector<std::string> args{"--window", "--route", (root / "ROUTES/Demo").string()};
  args.insert(args.end(), train.begin(), train.end());
  for (const char* a : {"--no-sound", "--capture", "c.ppm", "--capture-at", capture_at}) args.emplace_back(a);
  return run_child(tarvelo::test_support::built(TARVELO_VIEWER), fixed_steps(args), setup);
}

// The demo with plain red boxcars, so that a car seen in a capture is told by its colour.
const fs::path& red_demo() {
  static const fs::path root = [] {
    const fs::path copy = demo().copy("red");
    const fs::path ace = copy / "TRAINS/TRAINSET/DemoBoxcar/DemoBoxcar.ace";
    const std::string command = "cd " +
                                tarvelo::test_support::quote(tarvelo::test_support::source_dir() + "/demo") +
                                " && python3 -c 'import sys; from demo_gen import ace; "
                                "open(sys.argv[1], \"wb\").write(ace.plain((220, 30, 30, 255)))' " +
                                tarvelo::test_support::quote(ace);
    EXPECT_EQ(tarvelo::test_support::run(command), 0);
    return copy;
  }();
  return root;
}

// A picture of the capture, its size and its bytes; empty when it cannot be read or is too small
// to tell its parts apart.
using Picture = tarvelo::viewer::testing::CapturePicture;

Picture read_picture(const fs::path& ppm) {
  Picture p = tarvelo::viewer::testing::read_capture_picture(ppm);
  if (p.width < 200 || p.height < 100) return {};
  return p;
}

// The cab's and the cars' red, and the demo engine's yellow.
bool is_red(const unsigned char* c) { return c[0] > 40 && c[0] > 2 * c[1] && c[0] > 2 * c[2]; }
bool is_yellow(const unsigned char* c) { return c[0] > 120 && c[1] > 90 && c[2] * 5 < c[1] * 3; }
// The cab screen's image: pure yellow, as bright in red as in green.
bool is_screen_yellow(const unsigned char* c) {
  return c[0] > 200 && c[1] > 200 && c[2] < 60 && std::abs(int(c[0]) - int(c[1])) < 24;
}

// The share of pixels in the middle eighth of the captured frame's width and ninth of its height
// that `match`, where the scenery behind the cars is sky, grass and track; -1 when the picture
// cannot be read.
double middle_share(const Picture& p, bool (*match)(const unsigned char*)) {
  if (p.px.empty()) return -1;
  std::size_t matching = 0, all = 0;
  const int half_width = p.width / 16, half_height = p.height / 18, step = std::max(1, p.width / 320);
  for (int y = p.height / 2 - half_height; y < p.height / 2 + half_height; y += step)
    for (int x = p.width / 2 - half_width; x < p.width / 2 + half_width; x += step) {
      ++all;
      matching += match(&p.px[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3]);
    }
  return double(matching) / double(all);
}
// The share of the whole picture's pixels that `match`; -1 when the picture cannot be read.
double picture_share(const Picture& p, bool (*match)(const unsigned char*)) {
  if (p.px.empty()) return -1;
  std::size_t matching = 0;
  for (std::size_t i = 0; i + 2 < p.px.size(); i += 3) matching += match(&p.px[i]);
  return double(matching) / double(p.px.size() / 3);
}
double red_share(const fs::path& ppm) { return middle_share(read_picture(ppm), is_red); }
double yellow_share(const fs::path& ppm) { return middle_share(read_picture(ppm), is_yellow); }

// The share of the lower half's pixels that are red, as the cab's red-brown is.
double lower_red_share(const Picture& p) {
  if (p.px.empty()) return -1;
  std::size_t red = 0, all = 0;
  for (int y = p.height / 2; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      ++all;
      red += is_red(&p.px[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3]);
    }
  return double(red) / double(all);
}

// The share of pixels in the lower right quarter, where the cab's lever stands, that differ by
// more than 32 in a channel between two pictures of one size.
double difference(const Picture& a, const Picture& b) {
  if (a.px.empty() || a.px.size() != b.px.size() || a.width != b.width) return -1;
  std::size_t differ = 0, all = 0;
  for (int y = a.height / 2; y < a.height; ++y)
    for (int x = a.width / 2; x < a.width; ++x) {
      const std::size_t i = (std::size_t(y) * std::size_t(a.width) + std::size_t(x)) * 3;
      bool d = false;
      for (std::size_t k = 0; k < 3; ++k) d = d || std::abs(int(a.px[i + k]) - int(b.px[i + k])) > 32;
      differ += d;
      ++all;
    }
  return double(differ) / double(all);
}

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A saved view 20 m east of the line at z -846, looking west at the cars that stand there.
fs::path beside_view() {
  const fs::path view = work() / "beside.view";
  std::ofstream(view)
      << "mode = route\ncontent = ROUTES/Demo\ntile_x = 0\ntile_z = 0\nx = 20\ny = 2.7\nz = -846\n"
         "target_x = 20\ntarget_y = 2.7\ntarget_z = -846\nyaw = 1.5708\npitch = 0\ndistance = 10\n"
         "fly = 1\ntime_of_day = 43200\nseason = 1\nweather = 0\n";
  return view;
}

std::size_t count(const std::string& out, const std::string& pattern) {
  const std::regex re("(^|\n)" + pattern + "\n");
  return static_cast<std::size_t>(std::distance(std::sregex_iterator(out.begin(), out.end(), re), {}));
}

TEST(TrainProgram, TheStartTrainStandsOnItsPathAndEndsTheStatistics) {
  ASSERT_TRUE(demo().ok());
  const ChildResult r = run_with_train(small_picture({"--consist", "Demo_Goods", "--path", "Demo_Main"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::regex order(
      "loading: done in [0-9.e+-]+ s\n(.*\n)*captured: c\\.ppm\n(.*\n)*world: .*\ntrains: 0 light glows, 0 "
      "beams, "
      "0 cab lamps; demo goods \\(driven, 5 cars\\): lights 0, car 1 panto 0x0 line 0 V 0 A heat 0 cables "
      "0x0; screen labels with a text 0, shown 0, shown in part 0:\n");
  EXPECT_TRUE(std::regex_search(r.out, order)) << r.out;
  EXPECT_EQ(count(r.out, "train: .*"), 0u) << r.out;
}

// Beside the train, looking at its side, from a saved view and from a camera set on a car: the
// software rasterizer's anisotropic filter once spun for minutes on the car faces seen edge-on
// from here, and the run never ended.
TEST(TrainProgram, TheTrainSeenFromBesideTheLineIsDrawn) {
  ASSERT_TRUE(demo().ok());
  ASSERT_FALSE(red_demo().empty());
  const fs::path view = beside_view();
  const std::vector<std::string> train{"--consist", "Demo_Goods", "--path", "Demo_Main"};
  std::vector<std::string> beside_car = train;
  for (const char* a : {"--capture-car", "1", "--capture-camera", "-20", "2.4", "0", "0", "2.4", "0"})
    beside_car.emplace_back(a);
  const struct {
    const char* what;
    std::vector<std::string> args;
    bool seen;
  } cases[] = {
      {"from the view", train, true}, {"from beside car 1", beside_car, true}, {"no train", {}, false}};
  for (const auto& c : cases) {
    std::vector<std::string> args{"--view", view.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    fs::remove(work() / "c.ppm");
    const ChildResult r = run_with_train(middle_picture(args), "8", red_demo());
    ASSERT_EQ(r.exit_code, 0) << c.what << r.out << r.err;
    const double share = red_share(work() / "c.ppm");
    if (c.seen) {
      EXPECT_GT(share, 0.5) << c.what << r.out;
      const std::regex order(
          "loading: done in [0-9.e+-]+ s\n(.*\n)*captured: c\\.ppm\n(.*\n)*world: .*\ntrains: .*demo goods");
      EXPECT_TRUE(std::regex_search(r.out, order)) << c.what << r.out;
    } else {
      EXPECT_GE(share, 0.0);
      EXPECT_LT(share, 0.02);
    }
  }
}

// The start view placed once the train stands on its path: above it, the capture's middle falls
// on the red boxcars behind the engine; beside its car, the line says so.
TEST(TrainProgram, TheStartViewLooksAtTheTrainFromAboveOrBesideIt) {
  ASSERT_TRUE(demo().ok());
  ASSERT_FALSE(red_demo().empty());
  const struct {
    const char* spawn;
    const char* line;
    bool has_cab = true;
  } cases[] = {{"above", "start: above, engineer off, eye 43\\.0465 m from the train's head, 22 m above it"},
               {"car", "start: car, .*"},
               {"cab", "start: car, .*", false}};
  // An engine with a 2D cab alone: the player asked for the cab stands beside the engine, told so
  // in the player's language.
  static const fs::path without_cab = [] {
    const fs::path copy = demo().copy("no-3d-cab");
    const fs::path eng = copy / "TRAINS/TRAINSET/DemoLoco/DemoLoco.eng";
    std::string text = tarvelo::test_support::read_file(eng);
    const std::size_t at = text.find("Cabin (");
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.erase(at, text.find('\n', at) - at);
    tarvelo::test_support::write_file(eng, text);
    return copy;
  }();
  for (const auto& c : cases) {
    fs::remove(work() / "c.ppm");
    const ChildResult r =
        run_with_train(middle_picture({"--consist", "Demo_Goods", "--path", "Demo_Main", "--spawn", c.spawn}),
                       "8", c.has_cab ? red_demo() : without_cab);
    ASSERT_EQ(r.exit_code, 0) << c.spawn << r.out << r.err;
    EXPECT_EQ(count(r.out, c.line), 1u) << c.spawn << r.out;
    // The line under the path's name, which the report's "screen message: " line begins.
    EXPECT_EQ(count(r.out, "У локомотива нет трёхмерной кабины: вы стоите рядом с ним\\."),
              c.has_cab ? 0u : 1u)
        << c.spawn << r.out;
    if (std::string(c.spawn) == "above") {
      EXPECT_GT(red_share(work() / "c.ppm"), 0.2) << r.out;
    }
  }
}

// The activity says where the player starts, whatever start was asked for: the stopping service in
// the cab of its train ("CABIN"), the goods activity, which says nothing of it, beside the train,
// and the player is told there where the train is and how to get in.
TEST(TrainProgram, TheActivitySaysWhereThePlayerStarts) {
  ASSERT_TRUE(demo().ok());
  const std::string told =
      "(screen message: )?Вы начинаете пешком рядом со своим поездом: подойдите к двери кабины \\(стрелки\\) "
      "и нажмите Enter, чтобы войти\\.";
  const struct {
    const char* activity;
    const char* spawn;
    const char* line;
    bool told;
  } cases[] = {{"Demo_Service", "car", "start: cab, engineer seated in chair 0 of car 1", false},
               {"Demo_Service", "above", "start: cab, engineer seated in chair 0 of car 1", false},
               {"Demo_Goods", "cab", "start: car, engineer outside, .*", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.activity) + " --spawn " + c.spawn);
    const ChildResult r = run_with_train(
        small_picture({"--activity", c.activity, "--capture-ok", "--spawn", c.spawn, "--capture-report"}),
        "3");
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count(r.out, c.line), 1u) << r.out;
    EXPECT_EQ(count(r.out, told), c.told ? 1u : 0u) << r.out;
  }
}

// The start train whose engine names the tests' own DLL, as an i386 stand-in and as a real 32-bit
// Windows DLL: the DLL drives it in steps of 0.05 s and takes the cab switch that the capture asks
// for, unless it refuses it.
TEST(TrainProgram, ALocomotiveDllDrivesTheStartTrainAndTakesTheCabSwitch) {
  ASSERT_TRUE(demo().ok());
  const fs::path stand_in = tarvelo::test_support::built(TARVELO_DRIVE_DLL);
  const auto driven_by = [](const std::string& name, const fs::path& dll) {
    const fs::path copy = demo().copy(name);
    tarvelo::demo::write_dll_cab(copy);
    fs::copy_file(dll, copy / tarvelo::demo::kDllLoco / "drive.dll");
    return copy;
  };
  static const fs::path linux_copy = driven_by("dll", stand_in);
  static const fs::path windows_copy = driven_by("dll-pe", stand_in.parent_path() / "pe" / "drive.dll");
  const fs::path runs = work() / "dll-runs";
  const struct {
    const fs::path& copy;
    bool refused;
    std::string line;
  } cases[] = {{linux_copy, false, "cab switch 0: asked 2, State 2, SetState 2"},
               {linux_copy, true, "cab switch 0: asked 2, State 0, SetState 0"},
               {windows_copy, false, "cab switch 0: asked 2, State 2, SetState 2"},
               {windows_copy, true, "cab switch 0: asked 2, State 0, SetState 0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.copy.filename().string() + (c.refused ? " refused" : ""));
    fs::remove(runs);
    ChildSetup setup;
    setup.environment.push_back({"XDG_DATA_HOME", (work() / "data").string()});
    setup.environment.push_back({"HOME", (work() / "home").string()});
    setup.environment.push_back({"TARVELO_DRIVE_DLL_LOG", runs.string()});
    if (c.refused) setup.environment.push_back({"TARVELO_DRIVE_DLL_REFUSE", "1"});
    setup.directory = work().path();
    const ChildResult r =
        run_child(tarvelo::test_support::built(TARVELO_VIEWER),
                  small_picture({"--window", "--route", (c.copy / "ROUTES/Demo").string(), "--consist",
                                 "Demo_Goods", "--path", "Demo_Main", "--spawn", "car", "--no-sound",
                                 "--capture", "c.ppm", "--capture-at", "8", "--capture-switch", "0", "2"}),
                  setup);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(fs::exists(work() / "c.ppm"));
    EXPECT_NE(r.err.find("locomotive DLLs: running, the player is in car 1\n"), std::string::npos) << r.err;
    EXPECT_EQ(count(r.out, c.line), 1u) << r.out;
    // The status line's DLL segment: the player's car is the DLL's, its unit initialised and bound.
    EXPECT_TRUE(std::regex_search(
        r.out, std::regex("; dll player car 1, [^;]*; dll host trains 1 \\([0-9]+ cars 1/1 DLLs bound\\)")))
        << r.out << dll_lines(r.err);
    if (c.refused) continue;
    std::ifstream log(runs);
    const std::regex run("run step 0\\.050 switch ([0-9]+) speed ([0-9.]+)");
    float last = 0;
    int switch_state = -1;
    std::size_t lines = 0;
    for (std::string line; std::getline(log, line); ++lines) {
      std::smatch m;
      ASSERT_TRUE(std::regex_match(line, m, run)) << line;
      const float speed = std::stof(m[2]);
      EXPECT_GE(speed, last) << "at run " << lines;
      last = speed;
      switch_state = std::stoi(m[1]);
    }
    EXPECT_GT(lines, 10u);
    EXPECT_GT(last, 0.3f);
    EXPECT_EQ(switch_state, 2);
  }
}

// The capture's view lines: the head's tilts and the shadow focus, in the focus's tile.
struct ViewLines {
  bool read = false;
  float pitch = 0, roll = 0;
  bool focus = false;
  double x = 0, y = 0, z = 0, radius = 0, ahead = 0;
  int tile_x = 0, tile_z = 0;
};

ViewLines view_lines(const std::string& out) {
  ViewLines v;
  std::smatch m;
  const std::regex head("\ncamera: head pitch (-?[0-9.]+), roll (-?[0-9.]+)\n");
  if (!std::regex_search(out, m, head)) return v;
  v.read = true;
  v.pitch = std::stof(m[1]);
  v.roll = std::stof(m[2]);
  const std::regex focus(
      "\nshadow focus: (-?[0-9.]+) (-?[0-9.]+) (-?[0-9.]+) in tile (-?[0-9]+) (-?[0-9]+), radius ([0-9.]+), "
      "(-?[0-9.]+) m ahead\n");
  if (!std::regex_search(out, m, focus)) return v;
  v.focus = true;
  v.x = std::stod(m[1]), v.y = std::stod(m[2]), v.z = std::stod(m[3]);
  v.tile_x = std::stoi(m[4]), v.tile_z = std::stoi(m[5]);
  v.radius = std::stod(m[6]), v.ahead = std::stod(m[7]);
  return v;
}

// Seated in the cab of the demo engine, which the tests' DLL pulls away, the head nods with the
// pull and the joints it runs over: the captured frame's camera has the tilts of the cab's sway.
// Seated in the standing train's cab, and above the train, the head is still.
TEST(TrainProgram, TheHeadSwaysInTheCabOfTheRunningTrain) {
  ASSERT_TRUE(demo().ok());
  static const fs::path pulled = [] {
    const fs::path copy = demo().copy("pulled");
    tarvelo::test_support::write_file(copy / tarvelo::demo::kDllLoco / "DemoLoco.rtseng",
                                      "SIMISA@@@@@@@@@@JINX0D0t______\n\nEngExtended (\n"
                                      "\tLibraryModule ( drive.dll )\n)\n");
    fs::copy_file(tarvelo::test_support::built(TARVELO_DRIVE_DLL),
                  copy / tarvelo::demo::kDllLoco / "drive.dll");
    return copy;
  }();
  const struct {
    const char* what;
    fs::path root;
    const char* spawn;
    bool sways;
  } cases[] = {{"pulled, in the cab", pulled, "cab", true},
               {"standing, in the cab", demo().root(), "cab", false},
               {"pulled, above", pulled, "above", false}};
  for (const auto& c : cases) {
    const ChildResult r = run_with_train(
        small_picture({"--consist", "Demo_Goods", "--path", "Demo_Main", "--spawn", c.spawn}), "8", c.root);
    ASSERT_EQ(r.exit_code, 0) << c.what << r.out << r.err;
    const ViewLines v = view_lines(r.out);
    ASSERT_TRUE(v.read) << c.what << r.out;
    if (c.sways)
      EXPECT_GT(std::abs(v.pitch) + std::abs(v.roll), 1e-5f) << c.what << r.out;
    else
      EXPECT_EQ(std::abs(v.pitch) + std::abs(v.roll), 0.0f) << c.what << r.out;
  }
}

// Above the start train the shadow cascades gather on the ground ahead of the eye, round the main
// line the train stands on, which runs north along x = 0 of tile (0, 0); seated in the train's
// drawn cab the cab's own focus holds.
TEST(TrainProgram, TheShadowFocusLiesAheadOnTheTrainsTrack) {
  ASSERT_TRUE(demo().ok());
  const ChildResult above = run_with_train(
      small_picture({"--consist", "Demo_Goods", "--path", "Demo_Main", "--spawn", "above"}), "8");
  ASSERT_EQ(above.exit_code, 0) << above.out << above.err;
  const ViewLines v = view_lines(above.out);
  ASSERT_TRUE(v.focus) << above.out;
  EXPECT_GT(v.ahead, 1.0) << above.out;
  EXPECT_EQ(v.tile_x, 0) << above.out;
  EXPECT_EQ(v.tile_z, 0) << above.out;
  EXPECT_GE(v.radius, 25.0) << above.out;
  EXPECT_LT(std::abs(v.x), 0.5 * v.radius) << "the line runs through the focus" << above.out;

  const ChildResult cab = run_with_train(
      small_picture({"--consist", "Demo_Goods", "--path", "Demo_Main", "--spawn", "cab"}), "8");
  ASSERT_EQ(cab.exit_code, 0) << cab.out << cab.err;
  const ViewLines in_cab = view_lines(cab.out);
  ASSERT_TRUE(in_cab.read) << cab.out;
  EXPECT_FALSE(in_cab.focus) << cab.out;
}

// A copy of the demo whose cab description has `from` replaced by `to`, after the first `after`.
fs::path cab_copy(const std::string& name, const std::string& after, const std::string& from,
                  const std::string& to) {
  const fs::path copy = demo().copy(name);
  const fs::path sd = copy / "TRAINS/TRAINSET/DemoLoco/CABVIEW3D/DemoLocoCab.sd";
  std::string text = tarvelo::test_support::read_file(sd);
  const std::size_t start = text.find(after);
  const std::size_t at = start == std::string::npos ? start : text.find(from, start);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  tarvelo::test_support::write_file(sd, text);
  return copy;
}

// Seated in the demo engine's 3D cab the capture looks over its red-brown desk; from outside it
// does not. The throttle lever stands at the keyboard's notch 0; a lever that keeps its initial
// state 1 instead is seen in another place. The desk's screen shows its yellow picture, unless
// the screen starts switched off.
TEST(TrainProgram, TheCaptureSeatsThePlayerInTheDemoEnginesCab) {
  ASSERT_TRUE(demo().ok());
  static const fs::path thrown = cab_copy("lever", "Name ( LEVER )", "Flags ( throttle )", "Flags ( )");
  static const fs::path dark =
      cab_copy("dark-screen", "Name ( SCREEN1 )", "InitialState ( 1 )", "InitialState ( 0 )");
  const auto capture = [](const fs::path& root, bool cab) {
    // The checks read shares of the picture's parts, which a quarter of its pixels show as well.
    std::vector<std::string> args{"--consist", "Demo_Goods", "--path",         "Demo_Main",
                                  "--spawn",   "car",        "--capture-size", "640x360"};
    if (cab) args.emplace_back("--capture-cab");
    fs::remove(work() / "c.ppm");
    const ChildResult r = run_with_train(args, "8", root);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(occurrences(r.out, "cab shape '"), 0u) << r.out;
    EXPECT_EQ(occurrences(r.out, "cab screen texture"), 0u) << r.out;
    return read_picture(work() / "c.ppm");
  };
  const Picture seated = capture(demo().root(), true), again = capture(demo().root(), true);
  const Picture outside = capture(demo().root(), false), lever = capture(thrown, true);
  EXPECT_GE(lower_red_share(seated), 0.25);
  EXPECT_GE(lower_red_share(outside), 0.0);
  EXPECT_LT(lower_red_share(outside), 0.05);
  const double same = difference(seated, again), moved = difference(seated, lever);
  EXPECT_GE(same, 0.0);
  EXPECT_GE(moved, 3 * same);
  EXPECT_GE(moved, 0.1);

  const double shown = picture_share(seated, is_screen_yellow);
  const double off = picture_share(capture(dark, true), is_screen_yellow);
  EXPECT_GE(shown, 0.005);
  EXPECT_GE(off, 0.0);
  EXPECT_LT(off, shown / 10);
}

// The engineer's self-tests from the command line: twice at the driven cab's door (the Enter and
// Ctrl+Enter between them take him in), and at the rear passage door of two engines coupled back
// to back, walking on through it into the second.
TEST(TrainProgram, TheBoardingAndPassageTestsRunFromTheCommandLine) {
  ASSERT_TRUE(demo().ok());
  const ChildResult board =
      run_with_train(small_picture({"--consist", "Demo_Goods", "--path", "Demo_Main", "--spawn", "cab",
                                    "--capture-board", "0", "--capture-board", "0"}),
                     "12");
  ASSERT_EQ(board.exit_code, 0) << board.out << board.err;
  const std::string doors = "; outer doors open: car 1 0 car 2 0 car 3 0 car 4 0 car 5 0\n";
  const std::regex order("test: the engineer was [a-z]+ in car 1, the cab of car 1 driven" + doors +
                         "test: on foot at the door of the cab of car 1\n(.*\n)*"
                         "test: the engineer was inside in car 1, the cab of car 1 driven" +
                         doors + "test: on foot at the door of the cab of car 1\n");
  EXPECT_TRUE(std::regex_search(board.out, order)) << board.out;
  EXPECT_TRUE(fs::exists(work() / "c.ppm"));

  static const fs::path twin = [] {
    const fs::path copy = demo().copy("twin");
    std::ofstream(copy / "TRAINS" / "CONSISTS" / "Demo_Twin.con", std::ios::binary)
        << "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"Demo Twin\"\r\n"
        << "\t\tName ( \"Demo Twin\" )\r\n\t\tSerial ( 1 )\r\n\t\tMaxVelocity ( 22.2222 1 )\r\n"
        << "\t\tNextWagonUID ( 3 )\r\n\t\tDurability ( 1 )\r\n"
        << "\t\tEngine (\r\n\t\t\tUiD ( 0 )\r\n\t\t\tEngineData ( DemoLoco DemoLoco )\r\n\t\t)\r\n"
        << "\t\tEngine (\r\n\t\t\tUiD ( 1 )\r\n\t\t\tFlip ( )\r\n\t\t\tEngineData ( DemoLoco DemoLoco )\r\n"
        << "\t\t)\r\n\t)\r\n)\r\n";
    return copy;
  }();
  // The walk starts at 0.6 of the capture time: the next car's rooms load in the background first,
  // which takes seconds on a busy machine.
  const ChildResult passage = run_with_train(
      {"--consist", "Demo_Twin", "--path", "Demo_Main", "--spawn", "cab", "--capture-passage", "0"}, "20",
      twin);
  ASSERT_EQ(passage.exit_code, 0) << passage.out << passage.err;
  EXPECT_EQ(occurrences(passage.out, "test: on foot in car 1 at its door PASSAGE_BACK"), 1u) << passage.out;
  EXPECT_EQ(occurrences(passage.out, "the engineer goes through into car 2 "), 1u) << passage.out;
}

// The demo with consists that cannot be the player's train (wagons alone, and a car whose file
// is not there) and a second route with a path of its own.
const fs::path& broken_consists_demo() {
  static const fs::path root = [] {
    const fs::path copy = demo().copy("broken-consists");
    tarvelo::test_support::write_file(
        copy / "TRAINS/CONSISTS/Demo_Wagons.con",
        tarvelo::demo::consist_text(
            "wagons", {{"DemoBoxcar", "DemoBoxcar", false, 1}, {"DemoBoxcar", "DemoBoxcar", false, 2}}));
    tarvelo::test_support::write_file(
        copy / "TRAINS/CONSISTS/Demo_Missing.con",
        tarvelo::demo::consist_text("missing",
                                    {{"DemoLoco", "DemoLoco", true, 1}, {"DemoGone", "DemoGone", false, 2}}));
    // A second route that has a path of its own.
    fs::create_directories(copy / "ROUTES/Other/PATHS");
    fs::copy_file(copy / "ROUTES/Demo/PATHS/Demo_Main.pat", copy / "ROUTES/Other/PATHS/Other_Main.pat");
    return copy;
  }();
  return root;
}

// The text as a regular expression that matches it alone.
std::string literal(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), "\\$&");
}

// A settings folder that keeps nothing: read-only for a normal user; for root, whom no mode bit
// stops, a settings file that is a folder.
fs::path unwritable_settings(const std::string& name) {
  const fs::path data = work() / name;
  const fs::path folder = data / "Tarvelo";
  fs::create_directories(folder);
  if (::geteuid() == 0)
    fs::create_directories(folder / "viewer_state.ini");
  else
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  return data;
}

// What the player meets when the start names something that is not there: the reason on the
// screen (in Russian, the default language) and in the capture report, and the exit code. A
// missing root or route ends the start in a window of its own (2); a train that cannot be made
// leaves the world without it and fails the capture (3); a settings folder that cannot keep the
// choices is said, and the run goes on.
TEST(TrainProgram, AStartWithSomethingThatIsNotThereSaysWhatOnTheScreen) {
  ASSERT_TRUE(demo().ok());
  const fs::path& root = broken_consists_demo();
  const std::string demo_route = (root / "ROUTES/Demo").string();
  const std::string other_path = (root / "ROUTES/Other/PATHS/Other_Main.pat").string();
  const std::string own_path = (root / "ROUTES/Demo/PATHS/Demo_Main.pat").string();
  const std::string train_said = "Поезд игрока не удалось составить: ";
  const struct {
    std::vector<std::string> args;
    std::string screen;  // the whole screen message, a regular expression
    int exit_code;
    bool placed;         // the goods train is on its path
    fs::path data = {};  // a settings folder of its own
  } cases[] = {
      {{"--route", demo_route, "--consist", "Nope", "--path", "Demo_Main"},
       train_said + "consist 'Nope': consist not found",
       3,
       false},
      {{"--route", demo_route, "--consist", "Demo_Wagons", "--path", "Demo_Main"},
       train_said + "consist 'Demo_Wagons': no engine",
       3,
       false},
      {{"--route", demo_route, "--consist", "Demo_Missing", "--path", "Demo_Main"},
       literal(train_said + "DemoGone/DemoGone: Not found: TRAINS/TRAINSET/DemoGone/DemoGone.wag"),
       3,
       false},
      {{"--route", demo_route, "--consist", "Demo_Goods", "--path", "Nope"},
       literal(train_said + "no path 'Nope' in ROUTES/Demo/PATHS"),
       3,
       false},
      // Another route's path, by its name and by its file.
      {{"--route", demo_route, "--consist", "Demo_Goods", "--path", "Other_Main"},
       literal(train_said + "no path 'Other_Main' in ROUTES/Demo/PATHS"),
       3,
       false},
      {{"--route", demo_route, "--consist", "Demo_Goods", "--path", other_path},
       literal(train_said + "path file " + other_path + " is of route Other, not of Demo"),
       3,
       false},
      {{"--route", demo_route, "--consist", "Demo_Goods", "--path", own_path}, "", 0, true},
      {{"--route", "Nope", "--root", root.string(), "--consist", "Demo_Goods"},
       literal("Участка Nope нет в " + (root / "ROUTES").string() + "."),
       2,
       false},
      {{"--route", "Demo", "--root", (root / "gone").string(), "--consist", "Demo_Goods"},
       literal("Папки RTS " + (root / "gone").string() + " не существует."),
       2,
       false},
      {{"--route", demo_route, "--consist", "Demo_Goods", "--path", "Demo_Main"},
       "Настройки не сохраняются: [^\n]+\\. Выбор в этой игре не запомнится\\.",
       0,
       true,
       unwritable_settings("read-only-data")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    ChildSetup setup;
    setup.environment = {{"XDG_DATA_HOME", (c.data.empty() ? work() / "data" : c.data).string()},
                         {"HOME", (work() / "home").string()}};
    setup.directory = work().path();
    std::vector<std::string> args{"--window"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (const char* a : {"--no-sound", "--capture", "c.ppm", "--capture-at", "2"}) args.emplace_back(a);
    const ChildResult r = run_child(tarvelo::test_support::built(TARVELO_VIEWER), small_picture(args), setup);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_EQ(count(r.out, "captured: c\\.ppm"), 1u) << r.out;
    EXPECT_EQ(count(r.out, "trains: .*demo goods \\(driven, 5 cars\\).*"), c.placed ? 1u : 0u) << r.out;
    if (c.screen.empty()) {
      EXPECT_EQ(r.out.find("screen message: " + train_said), std::string::npos) << r.out;
      continue;
    }
    EXPECT_EQ(count(r.out, "screen message: " + c.screen), 1u) << r.out;
    if (c.exit_code != 0) {
      EXPECT_NE(r.out.find("capture failed: "), std::string::npos) << r.out;
    }
  }
}

// A situation written by hand puts its standing train where the view sees its red boxcars, and
// its engine's exhaust smokes; a run that saves a situation writes the driven train it placed.
TEST(TrainProgram, ASituationPutsItsTrainBackAndARunSavesOne) {
  ASSERT_TRUE(demo().ok());
  ASSERT_FALSE(red_demo().empty());
  const fs::path view = beside_view();
  const fs::path situation = work() / "standing.situation";
  std::ofstream(situation, std::ios::binary)
      << "# tarvelo situation: the trains on the route as they stood\nversion=1\nroute=Demo\n\n[train]\n"
         "name=Demo Standing\nrole=standing\nfront=2 76 1\n"
         "car=DemoLoco\tDemoLoco\t1\t0\t0\ncar=DemoBoxcar\tDemoBoxcar\t0\t0\t1\n"
         "car=DemoBoxcar\tDemoBoxcar\t0\t0\t2\ncar=DemoFlat\tDemoFlat\t0\t0\t3\ncar="
         "DemoFlat\tDemoFlat\t0\t0\t4\n";
  // The same demo with the engine's exhaust block under a name the reader does not know.
  static const fs::path quiet = [] {
    const fs::path copy = demo().copy("red-no-exhaust");
    fs::remove_all(copy / "TRAINS");
    fs::copy(red_demo() / "TRAINS", copy / "TRAINS", fs::copy_options::recursive);
    const fs::path eng = copy / "TRAINS/TRAINSET/DemoLoco/DemoLoco.eng";
    std::ifstream in(eng, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    in.close();
    text = std::regex_replace(text, std::regex("DieselSpecialEffects"), "NoSpecialEffects");
    std::ofstream(eng, std::ios::binary) << text;
    return copy;
  }();
  const struct {
    const fs::path& root;
    bool smoke;
  } cases[] = {{red_demo(), true}, {quiet, false}};
  for (const auto& c : cases) {
    fs::remove(work() / "c.ppm");
    const ChildResult r = run_with_train(
        middle_picture({"--view", view.string(), "--situation", situation.string()}), "8", c.root);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(count(r.out, "situation: 1 trains put back, the first standing \\(Demo Standing\\)"), 1u)
        << r.out;
    EXPECT_EQ(count(r.out, "trains: .*; Demo Standing \\(standing, 5 cars\\).*"), 1u) << r.out;
    std::smatch puffs;
    ASSERT_TRUE(std::regex_search(r.out, puffs, std::regex("\nworld: .*smoke puffs ([0-9]+)"))) << r.out;
    EXPECT_EQ(std::stoul(puffs[1]) > 0, c.smoke) << r.out;
    EXPECT_GT(red_share(work() / "c.ppm"), 0.5) << r.out;
  }

  const fs::path saved = work() / "data/Tarvelo/situations/Demo/evening run.situation";
  fs::remove(saved);
  const ChildResult r = run_with_train(
      small_picture({"--consist", "Demo_Goods", "--path", "Demo_Main", "--save-situation", "evening run"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(count(r.out, "situation evening run: saved, 1 trains"), 1u) << r.out;
  std::ifstream in(saved, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(occurrences(text, "\n[train]\n"), 1u) << text;
  EXPECT_NE(text.find("\nrole=driven\n"), std::string::npos) << text;
  EXPECT_EQ(occurrences(text, "\ncar="), 5u) << text;
}

// The demo's stopping service: its trains are placed once, the loop train comes at 10:00:05, and
// a camera 25 m in front of the engine, looking back at it, sees it in the middle of the picture.
TEST(TrainProgram, TheActivityPutsItsTrainsOnTheTrackAndStartsItsTraffic) {
  ASSERT_TRUE(demo().ok());
  fs::remove(work() / "c.ppm");
  const ChildResult r =
      run_with_train(middle_picture({"--activity", "Demo_Service", "--capture-ok", "--capture-car", "0",
                                     "--capture-camera", "0", "3", "25", "0", "2", "0"}),
                     "30");
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  for (const char* line :
       {"activity: \"Demo stopping service\": 2 trains to put on the track, 2 without a consist or a place; "
        "1 "
        "traffic trains to start at their times, 1 other services \\(the player's later ones\\)",
        "activity: 2 trains put back, the first driven \\(demo goods\\)",
        "activity: traffic Demo loop traffic \\(Demo_Light, 2 cars\\) on its path"})
    EXPECT_EQ(count(r.out, line), 1u) << line << r.out;
  EXPECT_GT(yellow_share(work() / "c.ppm"), 0.2) << r.out;
}

// The share of pixels about the middle of the activity's message window, at 0.4 of the
// picture's height, that are as dark as the interface's windows.
double message_dark_share(const fs::path& ppm) {
  const Picture p = read_picture(ppm);
  if (p.px.empty()) return -1;
  std::size_t dark = 0, all = 0;
  for (int y = p.height * 2 / 5 - 10; y < p.height * 2 / 5 + 10; y += 2)
    for (int x = p.width / 2 - 100; x < p.width / 2 + 100; x += 4) {
      const unsigned char* c = &p.px[(std::size_t(y) * std::size_t(p.width) + std::size_t(x)) * 3];
      ++all;
      dark += c[0] < 60 && c[1] < 60 && c[2] < 70;
    }
  return double(dark) / double(all);
}

// The positions of the lines, in order, each found once; empty when one is missing or repeated.
std::vector<std::size_t> line_positions(const std::string& out, const std::vector<std::string>& patterns) {
  std::vector<std::size_t> at;
  for (const std::string& pattern : patterns) {
    const std::regex re("(^|\n)" + pattern + "\n");
    std::sregex_iterator it(out.begin(), out.end(), re), end;
    if (it == end || std::next(it) != end) return {};
    at.push_back(std::size_t(it->position()));
  }
  return at;
}

// The demo with the stopping service's train already standing at the halt, whose report the
// menu offers at once.
const fs::path& at_halt_demo() {
  static const fs::path root = [] {
    const fs::path copy = demo().copy("at-halt");
    const fs::path act = copy / "ROUTES/Demo/RTS_ACT/Demo_Service.act";
    const std::string command =
        "cd " + tarvelo::test_support::quote(tarvelo::test_support::source_dir() + "/demo") +
        " && python3 -c 'import sys; from demo_gen import activity, route_files, simis; "
        "from demo_gen.layout import THROW, Layout; v = Layout().vectors; "
        "simis.write(sys.argv[1], activity.stopping_service(v, route_files.ROUTE, v[4].at(THROW + 250.0), "
        "(v[4].at(300.0), v[4].at(310.0))))' " +
        tarvelo::test_support::quote(act);
    EXPECT_EQ(tarvelo::test_support::run(command), 0);
    return copy;
  }();
  return root;
}

// The demo's stopping service played through with its train at the halt: the welcome closed, the
// hint, the halt and its report menu, the traffic train, the report from the menu and the end;
// without the capture's answers the welcome message holds the time and stays in the middle of
// the picture.
TEST(TrainProgram, TheActivityIsPlayedToItsEndOrHeldByItsWelcomeMessage) {
  ASSERT_TRUE(demo().ok());
  fs::remove(work() / "c.ppm");
  // The first report comes at half the capture time of the scene's own clock: 8 s of it, after
  // the traffic train's start at 10:00:05 and the dispatcher's message 5 s in, however slow the
  // machine draws.
  const ChildResult r =
      run_with_train(middle_picture({"--activity", "Demo_Service", "--capture-ok", "--capture-report"}), "16",
                     at_halt_demo());
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::vector<std::size_t> at = line_positions(
      r.out,
      {"activity: event 0/1 at .*", "activity: started at 10:00, the player's train 1 1, 8 events",
       "activity: event 0/2 at .*", "activity: traffic train 2 1 started at .*", "activity: event 2/1 at .*",
       "activity: reported Report to the dispatcher: Arrived at Demo Halt", "activity: event 0/4 at .*",
       "activity: completed at 10:00"});
  ASSERT_EQ(at.size(), 8u) << r.out;
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << r.out;
  for (const char* between : {"activity: event 1/1 at .*", "activity: menu 1", "activity: event 0/3 at .*"}) {
    const std::vector<std::size_t> b = line_positions(r.out, {between});
    ASSERT_EQ(b.size(), 1u) << between << r.out;
    EXPECT_GT(b[0], at[1]) << between;
    EXPECT_LT(b[0], at[5]) << between;
  }
  EXPECT_EQ(r.out.find("failed"), std::string::npos) << r.out;
  const double played = message_dark_share(work() / "c.ppm");

  fs::remove(work() / "c.ppm");
  // 12 s of the scene's clock would see the traffic train start at 10:00:05 were the time not held.
  const ChildResult held = run_with_train(middle_picture({"--activity", "Demo_Service"}), "12");
  ASSERT_EQ(held.exit_code, 0) << held.out << held.err;
  const std::size_t start = held.out.find("activity: started at 10:00");
  ASSERT_NE(start, std::string::npos) << held.out;
  EXPECT_EQ(held.out.find("activity: ", start + 1), std::string::npos) << held.out;
  EXPECT_EQ(held.out.find("activity: traffic Demo loop traffic"), std::string::npos) << held.out;
  EXPECT_GT(message_dark_share(work() / "c.ppm"), 0.8) << held.out;
  EXPECT_LT(played, 0.5) << r.out;
}

}  // namespace
