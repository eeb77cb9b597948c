// The content readers on an installation at the scale of a real route, written by
// bench/make_big_installation.py (1500 vector and 800 junction nodes, 2300 track sections, 220 world
// tiles of 100 objects, 600 shapes, 800 ACE files): the track checker's whole run against `cat`
// reading the same files, taken in turn.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "bench_in_turn.h"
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

}  // namespace

BENCHMARK_MAIN();
