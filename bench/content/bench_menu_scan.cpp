// The menu's scan of a large installation (300 routes, 5000 consists in nested folders) through the
// content file system, beside the same two lists made by a plain std::filesystem walk with the same
// name tests and sort; and, to show where the scan's time goes, the content file system's mount alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unordered_set>
#include <vector>

#include "tarvelo/core/ascii.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/game/launcher.h"
#include "tarvelo/game/launcher_state.h"

namespace {

namespace fs = std::filesystem;

struct Installation {
  fs::path dir;
  fs::path root;

  Installation() {
    std::string templ = (fs::temp_directory_path() / "bench-menu-scan-XXXXXX").string();
    dir = ::mkdtemp(templ.data());
    root = dir / "RTS";
    ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    for (int r = 0; r < 300; ++r) {
      const fs::path route = root / "ROUTES" / ("Route_" + std::to_string(r));
      fs::create_directories(route / "PATHS");
      std::ofstream(route / ("route" + std::to_string(r) + (r % 2 ? ".TRK" : ".trk")));
      std::ofstream(route / "route.tdb");
    }
    for (int c = 0; c < 5000; ++c) {
      const char* top = c % 3 ? "TRAINS/CONSISTS" : "TRAINS/CONSISTS_RTS";
      const fs::path folder =
          root / top / ("group" + std::to_string(c % 40)) / ("sub" + std::to_string(c % 7));
      fs::create_directories(folder);
      std::ofstream(folder / ("Consist_" + std::to_string(c) + (c % 5 ? ".con" : ".CON")));
    }
    fs::create_directories(dir / "data/Tarvelo");
    std::ofstream(dir / "data/Tarvelo/viewer_state.ini") << "update_check=0\nroot=" << root.string() << "\n";
  }
  ~Installation() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
};

Installation& installation() {
  static Installation one;
  return one;
}

bool ends_with_lower(const std::string& name, std::string_view ending) {
  return name.size() >= ending.size() &&
         tarvelo::core::to_lower_ascii(name.substr(name.size() - ending.size())) == ending;
}

void sort_by_lower(std::vector<std::string>& names) {
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return tarvelo::core::to_lower_ascii(a) < tarvelo::core::to_lower_ascii(b);
  });
}

// Until the lists show: the consists' checks that mark those that cannot run go on beside the
// menu, and are waited for outside the time.
void scan_rts_folder(benchmark::State& state) {
  tarvelo::game::Launcher launcher(installation().dir);
  for (auto _ : state) {
    launcher.scan_rts_folder();
    benchmark::DoNotOptimize(launcher.state().consists.data());
    state.PauseTiming();
    launcher.take_consist_checks(true);
    state.ResumeTiming();
  }
  if (launcher.state().routes.size() != 300 || launcher.state().consists.size() != 5000 ||
      launcher.state().consist_checks.size() != 5000)
    state.SkipWithError("the scan missed content");
}

// The part of the scan that is the content file system's own: mounting the folder and building its
// index (file types from the listing, sizes and times left for their first use), without the lists.
void content_mount(benchmark::State& state) {
  const fs::path root = installation().root;
  for (auto _ : state) {
    tarvelo::core::Vfs vfs;
    tarvelo::core::mount_installation(vfs, root, tarvelo::core::read_vfs_config(root));
    vfs.rebuild_index();
    benchmark::DoNotOptimize(vfs.stats().files);
  }
}

void directory_walk(benchmark::State& state) {
  const fs::path root = installation().root;
  for (auto _ : state) {
    std::vector<std::string> routes;
    for (const auto& route : fs::directory_iterator(root / "ROUTES")) {
      if (!route.is_directory()) continue;
      for (const auto& file : fs::directory_iterator(route.path()))
        if (!file.is_directory() && ends_with_lower(file.path().filename().string(), ".trk")) {
          routes.push_back(route.path().filename().string());
          break;
        }
    }
    std::vector<std::string> consists;
    std::unordered_set<std::string> seen;
    for (const char* top : {"TRAINS/CONSISTS", "TRAINS/CONSISTS_RTS"})
      for (const auto& file : fs::recursive_directory_iterator(root / top)) {
        const std::string name = file.path().filename().string();
        if (file.is_directory() || !ends_with_lower(name, ".con")) continue;
        std::string consist = name.substr(0, name.size() - 4);
        if (seen.insert(tarvelo::core::to_lower_ascii(consist)).second)
          consists.push_back(std::move(consist));
      }
    sort_by_lower(routes);
    sort_by_lower(consists);
    benchmark::DoNotOptimize(consists.data());
    if (routes.size() != 300 || consists.size() != 5000) state.SkipWithError("the walk missed content");
  }
}

BENCHMARK(scan_rts_folder)->Unit(benchmark::kMillisecond);
BENCHMARK(content_mount)->Unit(benchmark::kMillisecond);
BENCHMARK(directory_walk)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
