// The simulator's window on the demo route, as a real process under Xvfb on lavapipe: the lines
// of a capture run, the picture from a saved view, and routes that cannot be opened.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

#include "capture_picture.h"
#include "child_process.h"
#include "quick_capture.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/test_support/compressed_simis.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace {

using namespace tarvelo::viewer::testing;
namespace fs = std::filesystem;
using tarvelo::test_support::TempDir;

tarvelo::demo::ScratchDemoRoot& demo() {
  static tarvelo::demo::ScratchDemoRoot root("viewer_display_tests");
  return root;
}

struct RouteRun {
  TempDir dir;
  RouteRun() {
    fs::create_directories(dir / "home");
    without_cloud_shadows(dir / "data");
  }
  ChildResult run(std::vector<std::string> args,
                  std::vector<std::pair<std::string, std::string>> environment = {}) const {
    ChildSetup setup;
    setup.environment = std::move(environment);
    setup.environment.push_back({"XDG_DATA_HOME", (dir / "data").string()});
    setup.environment.push_back({"HOME", (dir / "home").string()});
    setup.directory = dir.path();
    args.insert(args.begin(), "--window");
    return run_child(tarvelo::test_support::built(TARVELO_VIEWER), args, setup);
  }
  // A saved view in tile (0, 0) at the given place, looking along the yaw and pitch.
  fs::path view(const std::string& name, double x, double y, double z, double yaw, double pitch,
                int time_of_day = 43200) const {
    const fs::path file = dir / (name + ".view");
    std::ofstream out(file);
    out << "mode = route\ncontent = ROUTES/Demo\ntile_x = 0\ntile_z = 0\nx = " << x << "\ny = " << y
        << "\nz = " << z << "\ntarget_x = " << x << "\ntarget_y = " << y << "\ntarget_z = " << z
        << "\nyaw = " << yaw << "\npitch = " << pitch
        << "\ndistance = 10\nfly = 1\ntime_of_day = " << time_of_day
        << "\nseason = 1\nweather = 0\nexperimental = 0\n";
    return file;
  }
};

void expect_once_in_order(const std::string& out, const std::vector<std::string>& patterns) {
  std::size_t at = 0;
  for (const std::string& pattern : patterns) {
    const std::regex re("(^|\n)" + pattern + "\n");
    std::smatch m;
    const std::string rest = out.substr(at);
    ASSERT_TRUE(std::regex_search(rest, m, re)) << "missing after " << at << ": " << pattern << "\n" << out;
    at += std::size_t(m.position(0) + m.length(0)) - 1;
    std::size_t count = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), re); it != std::sregex_iterator(); ++it)
      ++count;
    EXPECT_EQ(count, 1u) << pattern;
  }
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The RGB bytes of a 1280×720 PPM capture, empty when the file is not one.
std::string capture_pixels(const fs::path& file) {
  const tarvelo::viewer::testing::CapturePicture picture =
      tarvelo::viewer::testing::read_capture_picture(file, 1280, 720);
  return std::string(picture.px.begin(), picture.px.end());
}

// Pixels of the PPM's centre (a fifth of each side) that show the station's red.
std::size_t red_in_centre(const fs::path& file) {
  const std::string ppm = capture_pixels(file);
  if (ppm.empty()) return 0;
  std::size_t red = 0;
  for (std::size_t y = 720 * 2 / 5; y < 720 * 3 / 5; ++y)
    for (std::size_t x = 1280 * 2 / 5; x < 1280 * 3 / 5; ++x) {
      const std::size_t at = (y * 1280 + x) * 3;
      const int r = std::uint8_t(ppm[at]), g = std::uint8_t(ppm[at + 1]), b = std::uint8_t(ppm[at + 2]);
      red += r > 60 && r > 2 * g && r > 2 * b;
    }
  return red;
}

TEST(RouteProgram, ACaptureRunOnTheDemoLoadsStreamsAndShowsTheHalt) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  const std::string route = (demo().root() / "ROUTES/Demo").string();
  // Beside the halt, looking west at the station building.
  const ChildResult r =
      s.run({"--route", route, "--no-sound", "--view", s.view("halt", 10, 4.5, -13.4, 1.5708, 0).string(),
             "--capture", "r.ppm", "--capture-at", "0.5"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  expect_once_in_order(
      r.out, {"forest clearance: 83 pieces of track and road, [0-9]+ ms",
              "route streaming: 3x3 tiles, async world/shape/ACE jobs",
              "free camera \\(outside the cab and the F3 views\\): RMB look, W A S D move, Q / E down / up, "
              "Shift faster, F free / orbit, V follow the train; Esc the panel, its Controls tab lists every "
              "key",
              // The stages of the start, each named, on the line right after the end of loading.
              // The sky's and the terrain's pipelines end among the frames' stages, after the
              // scene's own: they compiled while the route streamed. Last, the frame drawn unseen.
              "loading: done in [0-9.e+-]+ s\nloading stages: device [0-9]+ ms, window [0-9]+ ms, "
              "pipelines [0-9]+ ms, sound [0-9]+ ms, clearance [0-9]+ ms, streamer [0-9]+ ms, sky [0-9]+ ms, "
              "terrain [0-9]+ ms, scene [0-9]+ ms, ((terrain tiles|sky and terrain pipelines|streaming) "
              "[0-9]+ ms, ){3}settled frames [0-9]+ ms, first frame [0-9]+ ms",
              // What the load read through the content file system: each file once, every read.
              "loading files: [1-9][0-9]* files, [1-9][0-9]* bytes, [1-9][0-9]* reads", "captured: r.ppm",
              "world: water [0-9]+ quads.*; terrain tiles [1-9][0-9]*, world tiles [0-9]+ of [0-9]+, "
              "instances [1-9][0-9]*"});
  EXPECT_EQ(r.out.find("status: playing"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("track network not loaded"), std::string::npos) << r.out;
  EXPECT_GT(red_in_centre(s.dir / "r.ppm"), 1000u);

  const ChildResult sky =
      s.run({"--route", route, "--no-sound", "--view", s.view("sky", 10, 4.5, -13.4, 1.5708, -1.2).string(),
             "--capture", "s.ppm", "--capture-at", "0.2"});
  ASSERT_EQ(sky.exit_code, 0) << sky.out << sky.err;
  EXPECT_EQ(red_in_centre(s.dir / "s.ppm"), 0u);
}

// Asked for through its test hook, the program lists the real files its load read: as many as its
// "loading files" line counts, each once and in the demo, the route's own files and the start's
// world tile among them. A list that cannot be written is said, and the run goes on.
TEST(RouteProgram, TheLoadListsTheFilesItCountsWhenAsked) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  const std::string route = (demo().root() / "ROUTES/Demo").string();
  const fs::path list = s.dir / "files.txt";
  const ChildResult r = s.run({"--route", route, "--no-sound", "--capture", "f.ppm", "--capture-at", "0.2"},
                              {{"TARVELO_LOADING_FILES", list.string()}});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::regex counts("\nloading files: ([0-9]+) files, ([0-9]+) bytes, ([0-9]+) reads\n");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, counts)) << r.out;
  const std::uint64_t files = std::stoull(m[1]), bytes = std::stoull(m[2]), reads = std::stoull(m[3]);
  EXPECT_GE(reads, files);
  std::ifstream in(list);
  std::vector<std::string> listed;
  std::uint64_t sizes = 0;
  for (std::string line; std::getline(in, line);) {
    listed.push_back(line);
    EXPECT_EQ(line.rfind(demo().root().string() + "/", 0), 0u) << line;
    std::error_code ec;
    sizes += fs::file_size(line, ec);
    EXPECT_FALSE(ec) << line;
  }
  EXPECT_EQ(listed.size(), files);
  EXPECT_EQ(sizes, bytes);
  EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
  EXPECT_EQ(std::adjacent_find(listed.begin(), listed.end()), listed.end());
  for (const char* file :
       {"ROUTES/Demo/Demo.trk", "ROUTES/Demo/Demo.tdb", "ROUTES/Demo/WORLD/w+000000+000000.w"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), (demo().root() / file).string()), listed.end()) << file;

  const fs::path nowhere = s.dir / "no-such-folder" / "files.txt";
  const ChildResult unwritten =
      s.run({"--route", route, "--no-sound", "--capture", "g.ppm", "--capture-at", "0.2"},
            {{"TARVELO_LOADING_FILES", nowhere.string()}});
  EXPECT_EQ(unwritten.exit_code, 0) << unwritten.out << unwritten.err;
  EXPECT_EQ(count_of(unwritten.err, "loading files: cannot write " + nowhere.string() + "\n"), 1u)
      << unwritten.err;
}

// The share of the capture's lower right (x 800 on, rows 500 on) that shows grass: green well
// above its red and blue.
double grass_in_lower_right(const fs::path& file) {
  const std::string ppm = capture_pixels(file);
  if (ppm.empty()) return 0;
  std::size_t grass = 0, all = 0;
  for (std::size_t y = 500; y < 720; ++y)
    for (std::size_t x = 800; x < 1280; ++x, ++all) {
      const std::size_t at = (y * 1280 + x) * 3;
      const int r = std::uint8_t(ppm[at]), g = std::uint8_t(ppm[at + 1]), b = std::uint8_t(ppm[at + 2]);
      grass += g > r + 20 && g > b + 20;
    }
  return double(grass) / double(all);
}

// At the halt, the eye 4.5 m above the ground and looking north along it, most of the start tile
// is in view close up: loading still ends, and the ground is drawn.
TEST(RouteProgram, AViewCloseToTheGroundAtTheHaltEndsItsLoading) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  const ChildResult r =
      s.run({"--route", (demo().root() / "ROUTES/Demo").string(), "--no-sound", "--view",
             s.view("ground", -9, 4.5, 8, 0, 0.05).string(), "--capture", "g.ppm", "--capture-at", "0.5"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  expect_once_in_order(r.out, {"loading: done in [0-9.e+-]+ s", "captured: g.ppm"});
  EXPECT_EQ(r.out.find("loading: given up"), std::string::npos) << r.out;
  EXPECT_GT(grass_in_lower_right(s.dir / "g.ppm"), 0.95);
}

// The mean of all channels of a PPM capture, 0 when it is not one.
double mean_level(const fs::path& file) {
  const std::string ppm = capture_pixels(file);
  if (ppm.empty()) return 0;
  double sum = 0;
  for (const char c : ppm) sum += std::uint8_t(c);
  return sum / double(ppm.size());
}

// The share of the capture's rows above the given one whose middle (x 600 to 680) shows the
// track: a pixel whose red is at least its green and not bright, the track's brown and grey
// against the greener grass and the pale haze beyond the ground.
double rows_showing_the_track(const fs::path& file, std::size_t below) {
  const std::string ppm = capture_pixels(file);
  if (ppm.empty()) return 0;
  std::size_t rows = 0;
  for (std::size_t y = 0; y < below; ++y) {
    bool track = false;
    for (std::size_t x = 600; x < 680 && !track; ++x) {
      const std::size_t at = (y * 1280 + x) * 3;
      const int r = std::uint8_t(ppm[at]), g = std::uint8_t(ppm[at + 1]);
      track = r >= g && r < 200;
    }
    rows += track;
  }
  return double(rows) / double(below);
}

// From 40 m above the main line's south end, looking north and down, the line runs from row 460
// (60 m ahead, where it begins) to the top (some 570 m): unbroken, also past 200 m although a
// saved view brings the fly camera's short orbit distance (10 m) with it, and over the grade.
TEST(RouteProgram, TheMainLineRunsUnbrokenFarAheadOfASavedView) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  const ChildResult r = s.run({"--route", (demo().root() / "ROUTES/Demo").string(), "--no-sound", "--view",
                               s.view("north", 0, 40, -960, 3.14159, 0.45).string(), "--capture", "n.ppm",
                               "--capture-at", "0.3"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_GT(rows_showing_the_track(s.dir / "n.ppm", 460), 0.97);
}

// The frame's light comes from the route's environment: the same view at midnight is darker.
TEST(RouteProgram, TheRouteLightMakesMidnightDarkerThanNoon) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  const std::string route = (demo().root() / "ROUTES/Demo").string();
  double level[2] = {0, 0};
  const int times[2] = {43200, 0};
  for (int i = 0; i < 2; ++i) {
    const std::string name = i == 0 ? "noon" : "night";
    const ChildResult r = s.run({"--route", route, "--no-sound", "--view",
                                 s.view(name, 10, 4.5, -13.4, 1.5708, 0, times[i]).string(), "--capture",
                                 name + ".ppm", "--capture-at", "0.3"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    level[i] = mean_level(s.dir / (name + ".ppm"));
  }
  EXPECT_GT(level[0], 40.0);
  EXPECT_LT(level[1], level[0] * 0.6) << level[0] << " " << level[1];
}

TEST(RouteProgram, RoutesThatCannotBeOpened) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("broken");
  const fs::path demo_trk = root / "ROUTES/Demo/Demo.trk";
  std::ifstream in(demo_trk, std::ios::binary);
  const std::string trk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto without = [&](const std::vector<std::string>& keys) {
    std::string out;
    std::size_t at = 0;
    while (at < trk.size()) {
      std::size_t end = trk.find('\n', at);
      end = end == std::string::npos ? trk.size() : end + 1;
      const std::string line = trk.substr(at, end - at);
      bool drop = false;
      for (const std::string& key : keys) drop = drop || line.find(key + " (") != std::string::npos;
      if (!drop) out += line;
      at = end;
    }
    return out;
  };
  const auto route_with = [&](const std::string& name, const std::string* text) {
    fs::create_directories(root / "ROUTES" / name);
    if (text) std::ofstream(root / "ROUTES" / name / (name + ".trk"), std::ios::binary) << *text;
  };
  const std::string no_start = without({"RouteStart"}), no_id = without({"RouteID", "RouteStart"});
  route_with("NoTrk", nullptr);
  route_with("NoStart", &no_start);
  route_with("NoId", &no_id);

  const RouteRun s;
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"NoTrk", "Route load failed: No .trk file in ROUTES/NoTrk\n"},
      {"NoStart", "Route load failed: RouteStart missing.\n"},
      {"NoId", "Route load failed: Route file contains no RouteID.\n"},
  };
  // The window says it too: a capture run reports it and ends.
  for (const auto& [name, message] : cases) {
    const ChildResult r = s.run({"--route", (root / "ROUTES" / name).string(), "--no-sound", "--capture",
                                 "t.ppm", "--capture-at", "0.2"});
    EXPECT_EQ(r.exit_code, 2) << name << r.out << r.err;
    EXPECT_EQ(r.err, message) << name;
    EXPECT_NE(r.out.find("\nscreen message: Не удалось показать: " + message), std::string::npos) << r.out;
  }
}

TEST(RouteProgram, ARouteWithoutItsTrackDatabaseStillRuns) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("no_tdb");
  fs::remove(root / "ROUTES/Demo/Demo.tdb");
  const RouteRun s;
  const ChildResult r = s.run({"--route", (root / "ROUTES/Demo").string(), "--no-sound", "--capture", "t.ppm",
                               "--capture-at", "0.2"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  expect_once_in_order(r.out, {"track network not loaded: .+",
                               "forest clearance: 0 pieces of track and road, [0-9]+ ms", "captured: t.ppm"});
  EXPECT_EQ(r.out.find("signals: "), std::string::npos) << r.out;
}

// A compressed binary tile beside the demo's text tiles: its objects are lost, which the player
// reads once on the screen (in Russian, the default language) and the log once, the tile count
// does not claim it, and the capture run fails.
TEST(RouteProgram, AWorldTileThatCannotBeReadIsSaidOnceAndFailsTheCapture) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("binary_tile");
  tarvelo::test_support::write_file(root / "ROUTES/Demo/WORLD/w+000000+000001.w",
                                    tarvelo::test_support::compressed_binary_world_tile());
  const RouteRun s;
  const ChildResult r = s.run({"--route", (root / "ROUTES/Demo").string(), "--no-sound", "--capture", "w.ppm",
                               "--capture-at", "1.0"});
  EXPECT_EQ(r.exit_code, 3) << r.out << r.err;
  const std::string reason = "binary SIMIS file; only text files can be read";
  expect_once_in_order(
      r.out, {"captured: w.ppm", "world: .*; terrain tiles [0-9]+, world tiles 2 of 3, .*",
              "screen message: Тайл мира w\\+000000\\+000001\\.w не читается, его объектов нет: " + reason,
              "capture failed: world tile w\\+000000\\+000001\\.w cannot be read: " + reason});
  EXPECT_EQ(count_of(r.err, "world: world tile w+000000+000001.w cannot be read: " + reason + "\n"), 1u)
      << r.err;
}

// A route whose track objects have no shape files: the trains would stand on nothing to be seen,
// which the player is told once; the demo itself draws its track and says nothing of it.
TEST(RouteProgram, TrackWithNoShapesToDrawIsSaidOnce) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("no_track_shapes");
  for (const fs::directory_entry& e : fs::directory_iterator(root / "GLOBAL/SHAPES")) {
    const std::string name = e.path().filename().string();
    if (name.starts_with("DemoTrack") || name.starts_with("DemoPoints")) fs::remove(e.path());
  }
  const RouteRun s;
  const std::string said = "track has no shapes to draw";
  for (const fs::path& route : {demo().root(), root}) {
    const ChildResult r = s.run({"--route", (route / "ROUTES/Demo").string(), "--no-sound", "--capture",
                                 "t.ppm", "--capture-at", "1.0"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    if (route == demo().root()) {
      EXPECT_EQ(r.out.find(said), std::string::npos) << r.out;
      EXPECT_EQ(r.out.find("У пути маршрута здесь нет моделей"), std::string::npos) << r.out;
      continue;
    }
    expect_once_in_order(
        r.out,
        {"world: the route's track has no shapes to draw \\([0-9]+ track objects around, none with a "
         "shape\\)",
         "screen message: У пути маршрута здесь нет моделей: поезда едут по пути, которого не видно\\."});
  }
}

// The signal view's summary comes once, followed only by indented script messages; a signal
// configuration that does not read gives its one error line, and the run still captures.
TEST(RouteProgram, TheDemoSignalsReportOnceOrTheirError) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  const ChildResult r = s.run({"--route", (demo().root() / "ROUTES/Demo").string(), "--no-sound", "--capture",
                               "g.ppm", "--capture-at", "1.0"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  expect_once_in_order(r.out, {"signals: 3 objects, 3 heads, [1-9][0-9]* scripts"});
  const std::size_t summary = r.out.find("signals: 3 objects");
  ASSERT_NE(summary, std::string::npos);
  std::size_t line = r.out.find('\n', summary) + 1;
  while (line < r.out.size() && r.out.compare(line, 2, "  ") == 0) line = r.out.find('\n', line) + 1;
  EXPECT_EQ(r.out.find("signals: ", line), std::string::npos) << r.out;

  const fs::path root = demo().copy("odd_sigcfg");
  std::ofstream(root / "ROUTES/Demo/sigcfg.dat", std::ios::binary | std::ios::trunc)
      << std::string("\xFF\xFE\x41", 3);
  const ChildResult bad = s.run({"--route", (root / "ROUTES/Demo").string(), "--no-sound", "--capture",
                                 "b.ppm", "--capture-at", "1.0"});
  ASSERT_EQ(bad.exit_code, 0) << bad.out << bad.err;
  expect_once_in_order(bad.out, {"signals: .+", "captured: b.ppm"});
  EXPECT_EQ(bad.out.find(" objects, "), std::string::npos) << bad.out;
}

// Bright pixels of the demo signal's two lamp colours in a PPM capture, from the given row down
// (the signals further up the line stand at the horizon, above it).
std::pair<std::size_t, std::size_t> red_and_green_lamp_pixels(const fs::path& file, std::size_t first_row) {
  const std::string ppm = capture_pixels(file);
  std::size_t red = 0, green = 0;
  for (std::size_t at = first_row * 1280 * 3; at + 2 < ppm.size(); at += 3) {
    const int r = std::uint8_t(ppm[at]), g = std::uint8_t(ppm[at + 1]), b = std::uint8_t(ppm[at + 2]);
    red += r > 200 && g < 120 && b < 120;
    green += g > 200 && r < 150 && b < 150;
  }
  return {red, green};
}

// A saved snapshot played without a server: the junctions and trains are reported at attach,
// the signal heads once the signals have loaded, and the first signal, seen 40 m ahead, shows
// the snapshot's STOP in place of its own green. The demo's junctions are nodes 3, 6 and 8 (2,
// 5 and 7 on the wire), its signal items 0, 4 and 5.
TEST(RouteProgram, AnOfflineSnapshotSetsJunctionsTrainsAndThenTheSignalHeads) {
  ASSERT_TRUE(demo().ok());
  namespace net = tarvelo::net;
  net::Snapshot snapshot;
  snapshot.started = snapshot.ended = true;
  snapshot.junctions = {{2, 1, false}, {5, 0, false}, {40, 0, false}, {7, 1, false}};
  for (const std::uint32_t item : {0u, 4u, 77u, 5u}) {
    net::SignalHeadRecord head;
    head.signal_item = item;
    // Aspect STOP for the first, CLEAR_1 for the others; each drawn as its aspect says.
    head.values = {item == 0 ? 0.0f : 6.0f, -2.0f, 0.0f, 0.0f, 0.0f};
    snapshot.signal_heads.push_back(head);
  }
  net::TrainCar car;
  car.reference = u"DemoStock/DemoWagon.wag";
  car.length = 20.0f;
  net::TrainRecord unplaced, placed;
  unplaced.id = 3;
  unplaced.cars = {car};
  placed.id = 4;
  placed.cars = {car};
  placed.position = net::TrainPosition{};
  placed.position->node = 4;
  placed.position->offset = 100.0f;
  placed.assignment = net::TrainAssignment{true, 0, 0, 0};
  snapshot.trains = {unplaced, placed};
  const RouteRun s;
  const fs::path file = s.dir / "demo.snap";
  const net::Bytes bytes = net::write_snapshot(snapshot);
  tarvelo::test_support::write_file(file, std::string(bytes.begin(), bytes.end()));
  const std::string route = (demo().root() / "ROUTES/Demo").string();
  // On the line before the first signal, facing it; the signals beyond stand on the horizon.
  const std::string view = s.view("signal", 0.5, 6.5, -380, 3.14159, 0).string();
  const std::size_t below_horizon = 365;

  const ChildResult r = s.run({"--route", route, "--no-sound", "--view", view, "--mp-snapshot", file.string(),
                               "--capture", "stop.ppm", "--capture-at", "1.0"});
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  expect_once_in_order(
      r.out,
      {"snapshot: " + file.string() + ": 4 junctions, 4 signal heads, 2 trains",
       "snapshot: 3 junctions set, 1 do not fit \\(junction index 40: node 41 is no junction\\)",
       "snapshot: train 3: no position", "snapshot: 1 of 2 trains to put on the track",
       "signals: 3 objects, 3 heads, [1-9][0-9]* scripts",
       "snapshot: 3 signal heads set, 1 do not fit \\(signal item 77: no head\\)", "captured: stop.ppm"});
  const auto [red, green] = red_and_green_lamp_pixels(s.dir / "stop.ppm", below_horizon);
  EXPECT_GT(red, 0u);
  EXPECT_EQ(green, 0u);

  const ChildResult own =
      s.run({"--route", route, "--no-sound", "--view", view, "--capture", "own.ppm", "--capture-at", "1.0"});
  ASSERT_EQ(own.exit_code, 0) << own.out << own.err;
  EXPECT_EQ(own.out.find("snapshot: "), std::string::npos) << own.out;
  const auto [own_red, own_green] = red_and_green_lamp_pixels(s.dir / "own.ppm", below_horizon);
  EXPECT_EQ(own_red, 0u);
  EXPECT_GT(own_green, 0u);
}

// The route world's parts: the environment of the weather and the track overlay's lines.

TEST(RouteProgram, ABrokenRainEnvironmentIsReportedOnceAndTheRunGoesOn) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("odd_rain");
  tarvelo::test_support::write_file(root / "ROUTES/Demo/ENVFILES/demo_rain.env",
                                    std::string("\xFF\xFE\x41\x00\x42", 5));
  const RouteRun s;
  const std::string route = (root / "ROUTES/Demo").string();
  const ChildResult rain = s.run(
      {"--route", route, "--no-sound", "--weather", "rain", "--capture", "r.ppm", "--capture-at", "0.3"});
  ASSERT_EQ(rain.exit_code, 0) << rain.out << rain.err;
  EXPECT_EQ(count_of(rain.out, "environment 'demo_rain.env' not loaded: "), 1u) << rain.out;
  EXPECT_EQ(count_of(rain.out, "environment '"), 1u) << rain.out;

  const ChildResult clear = s.run(
      {"--route", route, "--no-sound", "--weather", "clear", "--capture", "c.ppm", "--capture-at", "0.3"});
  ASSERT_EQ(clear.exit_code, 0) << clear.out << clear.err;
  EXPECT_EQ(count_of(clear.out, "environment '"), 0u) << clear.out;
}

// The world line names the precipitation it draws: flakes in the demo's snow, no drops when clear.
TEST(RouteProgram, TheWorldLineCountsSnowflakesInSnowAndNoRaindropsWhenClear) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  const std::string route = (demo().root() / "ROUTES/Demo").string();
  const auto world_line = [&](const char* weather) {
    const ChildResult r = s.run(
        {"--route", route, "--no-sound", "--weather", weather, "--capture", "w.ppm", "--capture-at", "1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::regex line("(^|\n)(world: [^\n]*)");
    std::smatch m;
    return std::regex_search(r.out, m, line) ? m[2].str() : r.out;
  };
  const std::string snow = world_line("snow");
  const std::regex flakes(", snowflakes ([0-9]+), smoke puffs 0");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(snow, m, flakes)) << snow;
  EXPECT_GT(std::stoi(m[1]), 0) << snow;
  EXPECT_NE(world_line("clear").find(", raindrops 0, smoke puffs 0"), std::string::npos);
}

// Pixels close to the centre line's yellow.
size_t track_yellow(const fs::path& file) {
  const std::string ppm = capture_pixels(file);
  if (ppm.empty()) return 0;
  size_t n = 0;
  for (size_t at = 0; at + 2 < ppm.size(); at += 3) {
    const int r = std::uint8_t(ppm[at]), g = std::uint8_t(ppm[at + 1]), b = std::uint8_t(ppm[at + 2]);
    n += std::abs(r - 255) <= 12 && std::abs(g - 210) <= 12 && b <= 12;
  }
  return n;
}

TEST(RouteProgram, TheTrackLinesShowWhenTheSettingSaysSo) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  const fs::path settings = s.dir / "data/Tarvelo/viewer_state.ini";
  const std::string route = (demo().root() / "ROUTES/Demo").string();
  // Straight down on the main line beside the halt.
  const fs::path view = s.dir / "down.view";
  std::ofstream(view)
      << "mode = route\ncontent = ROUTES/Demo\ntile_x = 0\ntile_z = 0\nx = 10\ny = 40\nz = -13.4\n"
      << "target_x = 10\ntarget_y = 40\ntarget_z = -13.4\nyaw = 1.5708\npitch = 1.4\n"
      << "distance = 10\nfly = 1\ntime_of_day = 43200\nseason = 1\nweather = 0\nexperimental = 0\n";
  tarvelo::test_support::write_file(settings, "track_lines=1\n");
  const ChildResult shown = s.run({"--route", route, "--no-sound", "--view", view.string(), "--capture",
                                   "on.ppm", "--capture-at", "0.3"});
  ASSERT_EQ(shown.exit_code, 0) << shown.out << shown.err;
  EXPECT_GT(track_yellow(s.dir / "on.ppm"), 50u);

  fs::remove(settings);
  const ChildResult hidden = s.run({"--route", route, "--no-sound", "--view", view.string(), "--capture",
                                    "off.ppm", "--capture-at", "0.3"});
  ASSERT_EQ(hidden.exit_code, 0) << hidden.out << hidden.err;
  EXPECT_EQ(track_yellow(s.dir / "off.ppm"), 0u);
  std::ifstream in(settings);
  const std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(saved.find("track_lines"), std::string::npos) << saved;
}

// With the track lines on, the set branches are marked around the player's train, not around the
// camera: flown 2000 m behind the train, the report still lists the three junctions ahead of it
// (the nearest some 600 m, the farthest some 1400 m from its front), though all lie beyond 2500 m
// of the camera.
TEST(RouteProgram, TheSetBranchesAreMarkedAroundTheTrainWhereverTheCameraIs) {
  ASSERT_TRUE(demo().ok());
  const RouteRun s;
  tarvelo::test_support::write_file(s.dir / "data/Tarvelo/viewer_state.ini",
                                    "cloud_shadows=0\ntrack_lines=1\n");
  const ChildResult r = s.run(small_picture({"--route",
                                             (demo().root() / "ROUTES/Demo").string(),
                                             "--consist",
                                             "Demo_Goods",
                                             "--path",
                                             "Demo_Main",
                                             "--no-sound",
                                             "--capture-car",
                                             "0",
                                             "--capture-camera",
                                             "0",
                                             "300",
                                             "-2000",
                                             "0",
                                             "0",
                                             "0",
                                             "--capture",
                                             "m.ppm",
                                             "--capture-at",
                                             "1"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  expect_once_in_order(r.out, {"captured: m.ppm",
                               "track markers around the train: J3 branch [0-9], "
                               "J6 branch [0-9], J8 branch [0-9]"});
}

// The number of forest clearance pieces the simulator reports, and the one an independent
// script counts over the same route files.
TEST(RouteProgram, ForestClearanceCountsTrackAndTheRoadDatabaseItPicks) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("clearance");
  const fs::path route = root / "ROUTES/Demo";
  const std::string header = "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\n";
  // A straight section, a 7° curve of 300 m radius and a section id the track sections lack.
  const std::string roads = header +
                            "TrackDB (\n Serial ( 1 )\n TrackNodes ( 1\n  TrackNode ( 1\n   TrVectorNode (\n"
                            "    TrVectorSections ( 3\n"
                            "     1 1 0 0 900 1 1 0 0 0 200 0 -900 0 0 0\n"
                            "     10 10 0 0 901 1 1 0 0 0 200 0 -800 0 0 0\n"
                            "     999 999 0 0 902 1 1 0 0 0 200 0 -700 0 0 0\n"
                            "    )\n   )\n   TrPins ( 0 0 )\n  )\n )\n)\n";
  const std::string damaged = header + "TrackNodes ( 1 TrackNode ( 1 TrVectorNode (";
  // Car types, so that road traffic reads the road database the clearance picks.
  std::ofstream(route / "carspawn.dat", std::ios::binary) << header << "CarSpawnerItem ( \"car.s\" 4 )\n";
  // The clearance count; a road database that does not read is named on one line of its own.
  const auto count = [&](std::size_t road_errors) {
    const RouteRun s;
    const ChildResult r =
        s.run({"--route", route.string(), "--no-sound", "--capture", "c.ppm", "--capture-at", "0.1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    const std::regex road_error("(^|\n)road traffic: [^\n]+\n");
    EXPECT_EQ(std::size_t(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), road_error),
                                        std::sregex_iterator())),
              road_errors)
        << r.out;
    EXPECT_EQ(count_of(r.out, "road traffic: "), road_errors) << r.out;
    // The demo's one crossing, open without trains; no car spawners.
    EXPECT_NE(r.out.find("level crossings 1 (0 closed)"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("car spawners 0, cars 0"), std::string::npos) << r.out;
    const std::regex line("(^|\n)forest clearance: ([0-9]+) pieces of track and road, [0-9]+ ms\n");
    std::smatch m;
    return std::regex_search(r.out, m, line) ? std::stoi(m[2]) : -1;
  };
  const auto independent = [&] {
    const std::string script =
        tarvelo::test_support::source_dir() + "/viewer/program/tests/tools/count_clearance.py";
    const auto out = tarvelo::test_support::output("python3 " + tarvelo::test_support::quote(script) + " " +
                                                   tarvelo::test_support::quote(root) + " Demo");
    EXPECT_EQ(out.code, 0);
    return out.out.empty() ? -1 : std::stoi(out.out);
  };

  EXPECT_EQ(count(0), 83);  // no road database: road traffic says nothing
  EXPECT_EQ(independent(), 83);

  std::ofstream(route / "Demo.rdb", std::ios::binary) << roads;
  std::ofstream(route / "aaa.rdb", std::ios::binary) << damaged;
  EXPECT_EQ(count(0), 94);
  EXPECT_EQ(independent(), 94);

  fs::remove(route / "Demo.rdb");
  EXPECT_EQ(count(1), 83);  // the damaged one picked: one line from road traffic
  EXPECT_EQ(independent(), 83);
}

// Dynamic track and a platform on a tile of the route reach the scene as world objects: the
// world line counts them and its instances grow by them.
TEST(RouteProgram, DyntrackAndPlatformObjectsAreCountedNotLost) {
  ASSERT_TRUE(demo().ok());
  const fs::path root = demo().copy("dyntrack");
  const fs::path tile = root / "ROUTES/Demo/WORLD/w+000000+000000.w";
  const auto instances = [&](const std::string& kinds) {
    const RouteRun s;
    const ChildResult r = s.run({"--route", (root / "ROUTES/Demo").string(), "--no-sound", "--capture",
                                 "c.ppm", "--capture-at", "0.1"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_NE(r.out.find(kinds), std::string::npos) << r.out;
    const std::regex line("(^|\n)world: [^\n]*, instances ([0-9]+)");
    std::smatch m;
    return std::regex_search(r.out, m, line) ? std::stoi(m[2]) : -1;
  };
  const int before = instances(", dynamic track 0, platforms 0, car spawners ");
  std::ifstream in(tile, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const size_t end = text.rfind(')');
  ASSERT_NE(end, std::string::npos);
  text.insert(
      end,
      "\tDyntrack (\r\n\t\tUiD ( 900 )\r\n\t\tTrackSections ( 5\r\n"
      "\t\t\tTrackSection ( SectionCurve ( 0 ) 40000 120 0 )\r\n"
      "\t\t\tTrackSection ( SectionCurve ( 1 ) 40001 -0.25 400 )\r\n"
      "\t\t\tTrackSection ( SectionCurve ( 1 ) 40002 0.25 600 )\r\n"
      "\t\t\tTrackSection ( SectionCurve ( 0 ) 4294967295 0 0 )\r\n"
      "\t\t\tTrackSection ( SectionCurve ( 0 ) 4294967295 0 0 )\r\n\t\t)\r\n"
      "\t\tSectionIdx ( 30000 )\r\n\t\tPosition ( 30 0 -880 )\r\n\t\tQDirection ( 0 0 0 1 )\r\n\t)\r\n"
      "\tPlatform ( UiD ( 901 ) PlatformData ( ffff0000 ) TrItemId ( 0 0 ) Position ( 20 0 -880 )"
      " QDirection ( 0 0 0 1 ) )\r\n");
  tarvelo::test_support::write_file(tile, text);
  EXPECT_EQ(instances(", dynamic track 1, platforms 1, car spawners "), before + 2);
}

}  // namespace
