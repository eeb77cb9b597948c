// The content readers on an installation at the scale of a real route, written by
// bench/make_big_installation.py (1500 vector and 800 junction nodes, 2300 track sections, 220 world
// tiles of 100 objects, 600 shapes, 800 ACE files): the track checker's whole run, and the route
// scene's load up to its "loading: done" line in the simulator run as a program, each against `cat`
// reading the same files, taken in turn. The load runs on the display given, else on an Xvfb of
// its own.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "bench_display.h"
#include "bench_in_turn.h"
#include "server_process.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/shapes/shape_binary.h"
#include "tarvelo/formats/shapes/shape_file.h"
#include "tarvelo/formats/world/terrain_tile.h"
#include "tarvelo/formats/world/world_tile.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/tools/track_check.h"

namespace {

// The folder is left behind for the next run to look at; the system cleans its temporary folder.
const std::string& big_root() {
  static const std::string root = [] {
    std::string templ = (std::filesystem::temp_directory_path() / "tarvelo-bench-big-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    const std::string command = "python3 '" + tarvelo::test_support::source_dir() +
                                "/bench/make_big_installation.py' '" + templ + "'";
    if (std::system(command.c_str()) != 0) std::abort();
    return templ;
  }();
  return root;
}

// What the checker reads: the sections, the track database, every world tile and the switch
// shape.
std::string cat_track_files(const std::string& root) {
  return "cat '" + root + "/GLOBAL/tsection.dat' '" + root + "/ROUTES/Big/Big.tdb' '" + root +
         "/GLOBAL/SHAPES/BigPointsRight.s' '" + root + "'/ROUTES/Big/WORLD/*.w >/dev/null";
}

void track_check_and_cat(benchmark::State& state) {
  const std::string& root = big_root();
  const std::string cat = cat_track_files(root);
  tarvelo::bench::in_turn(
      state, "track_check_ns",
      [&] {
        std::ostringstream out;
        if (tarvelo::tools::run_track_check({root, "Big"}, out) != tarvelo::tools::kTrackCheckOk &&
            out.str().find("Big: not loaded") != std::string::npos)
          state.SkipWithError("the big route did not load");
        benchmark::DoNotOptimize(out.str().size());
      },
      "cat_ns", [&] { benchmark::DoNotOptimize(std::system(cat.c_str())); });
}
BENCHMARK(track_check_and_cat)->Unit(benchmark::kMillisecond);

// The start of the big route is in tile (0, 0).
constexpr int kWorldReach = 1;                         // the 3x3 world tiles streamed at the start
constexpr int kTerrainReachX = 3, kTerrainReachZ = 2;  // the terrain tiles it reads around them

// What the route load reads, as a trace of its file opens shows: the route's files, the track
// sections and shapes, the world tiles around the start, the shapes their objects name with those
// shapes' images, the terrain around with its image, and the weather with the sky's images. (The
// signals' look through every world tile runs beside it, and the loading does not wait for it.)
std::string cat_load_files(const std::string& root) {
  namespace fs = std::filesystem;
  const fs::path route = fs::path(root) / "ROUTES/Big";
  std::vector<std::string> files{route / "Big.trk",
                                 route / "Big.tdb",
                                 fs::path(root) / "GLOBAL/tsection.dat",
                                 route / "ENVFILES/demo_clear.env",
                                 route / "ENVFILES/TEXTURES/DemoSky.ace",
                                 route / "ENVFILES/TEXTURES/DemoSun.ace",
                                 route / "TERRTEX/BigTexture000.ace"};
  for (const char* global : {"GLOBAL/SHAPES", "GLOBAL/TEXTURES"})
    for (const auto& entry : fs::directory_iterator(fs::path(root) / global)) files.push_back(entry.path());
  tarvelo::core::Vfs vfs;
  vfs.mount_folder(root, tarvelo::core::MountOptions{});
  std::set<std::string> shapes, images;
  for (int x = -kWorldReach; x <= kWorldReach; ++x)
    for (int z = -kWorldReach; z <= kWorldReach; ++z) {
      char name[32];
      std::snprintf(name, sizeof name, "w%+07d%+07d.w", x, z);
      const auto tile = tarvelo::core::VirtualPath::parse(std::string("ROUTES/Big/WORLD/") + name);
      const auto bytes = tile ? vfs.read(*tile) : std::nullopt;
      if (!bytes) continue;
      files.push_back(route / "WORLD" / name);
      for (const auto& object : tarvelo::formats::parse_world_tile(*bytes, name).objects)
        if (!object.file_name.empty()) shapes.insert(object.file_name.string());
    }
  for (const std::string& shape : shapes) {
    const auto path = tarvelo::core::VirtualPath::parse("ROUTES/Big/SHAPES/" + shape);
    if (!path || !vfs.exists(*path)) continue;  // a track shape, read from GLOBAL
    files.push_back(route / "SHAPES" / shape);
    const tarvelo::formats::ShapeBytes body = tarvelo::formats::load_shape_file(vfs, *path);
    if (!body.ok) continue;
    for (const std::string& image : tarvelo::formats::parse_binary_shape(body.body).images)
      images.insert(image);
  }
  for (const std::string& image : images)
    if (fs::exists(route / "TEXTURES" / image)) files.push_back(route / "TEXTURES" / image);
  for (int x = -kTerrainReachX; x <= kTerrainReachX; ++x)
    for (int z = -kTerrainReachZ; z <= kTerrainReachZ; ++z) {
      const std::string stem = tarvelo::formats::terrain_tile_name(x, z);
      for (const std::string& file : {stem + ".t", stem + "_y.raw"})
        if (fs::exists(route / "TILES" / file)) files.push_back(route / "TILES" / file);
    }
  std::string command = "cat";
  for (const std::string& file : files) command += " '" + file + "'";
  return command + " >/dev/null";
}

void route_load_and_cat(benchmark::State& state) {
  const std::string& root = big_root();
  const std::string cat = cat_load_files(root);
  std::string error;
  if (!tarvelo::bench::ensure_display(error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // The simulator's settings and saves stay out of the user's home.
  const std::string home = root + "/home";
  std::filesystem::create_directories(home);
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
  const std::string viewer = tarvelo::test_support::built(TARVELO_VIEWER);
  // The program is killed once loaded; the quit typed to it afterwards must not end the benchmark.
  ::signal(SIGPIPE, SIG_IGN);
  double scene_seconds = 0;
  tarvelo::bench::in_turn(
      state, "route_load_ns",
      [&] {
        tarvelo::bench::ServerProcess program;
        std::string failure;
        if (!program.start(viewer, {"--window", "--route", root + "/ROUTES/Big", "--no-sound"}, failure)) {
          state.SkipWithError(failure.c_str());
          return;
        }
        std::size_t from = 0;
        const auto done = program.wait_for(
            [](const std::string& line) {
              return line.starts_with("loading: done") || line.starts_with("loading: given up");
            },
            from, std::chrono::seconds(180));
        if (!done || !done->starts_with("loading: done"))
          state.SkipWithError("the big route's load did not end");
        else
          scene_seconds += std::strtod(done->c_str() + std::strlen("loading: done in "), nullptr);
        ::kill(program.pid(), SIGKILL);
        program.stop();
      },
      "cat_ns", [&] { benchmark::DoNotOptimize(std::system(cat.c_str())); });
  // The route scene's load as the program counts it: from the scene's start, after the device, the
  // window and the renderer's pipelines are made, to its loading's end.
  state.counters["scene_load_ns"] = scene_seconds / double(state.iterations()) * 1e9;
}
BENCHMARK(route_load_and_cat)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
