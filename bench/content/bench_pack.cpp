// tarvelo-pack against zip -r on one generated tree of a few thousand files: wall time per pack
// and the size of what each writes (counter "bytes"), deflate at level 6 for both.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tarvelo/test_support/paths.h"

namespace fs = std::filesystem;

namespace {

// Runs two shell commands over one tree, which tree_root() writes on its first call and keeps for
// the whole process. Each benchmark builds its command and output path before timing starts and
// hands them to run(), which deletes the old archive, runs the command and records the archive's
// size. The archives go beside the tree, not into it, so neither command can pack an archive.
// main() deletes the tree and both archives once the benchmarks are done.
const fs::path& tree_root() {
  static const fs::path root = [] {
    fs::path dir = fs::temp_directory_path() / ("tarvelo_bench_pack_" + std::to_string(::getpid()));
    std::mt19937 rng(1234);
    const char* words[] = {"Shape",      "( ",         ") ",   "Texture",       "0.25 ",
                           "1.5e3 ",     "ROUTES",     "\r\n", "Tr_Worldfile ", "Position",
                           "QDirection", "SectionIdx", "-12 ", "matrix ",       "uv_point "};
    for (int i = 0; i < 3000; ++i) {
      const fs::path file =
          dir / "ROUTES" / ("D" + std::to_string(i % 40)) / ("f" + std::to_string(i) + ".w");
      fs::create_directories(file.parent_path());
      std::string text;
      // Between 2000 and 31999 bytes. The loop stops at the first word that reaches the size, so a
      // file may run over by up to 12 bytes, as the longest word has 13.
      const std::size_t size = 2000 + rng() % 30000;
      while (text.size() < size) text += words[rng() % (sizeof words / sizeof *words)];
      std::ofstream(file, std::ios::binary) << text;
    }
    return dir;
  }();
  return root;
}

void run(benchmark::State& state, const std::string& command, const fs::path& output) {
  for (auto _ : state) {
    // zip updates an archive that already exists, so each pass must start without one. A missing
    // file, as on the first pass, is no error here.
    fs::remove(output);
    if (std::system(command.c_str()) != 0) state.SkipWithError("command failed");
  }
  state.counters["bytes"] = double(fs::file_size(output));
}

void BM_TarveloPack(benchmark::State& state) {
  const fs::path out = tree_root().parent_path() / "bench_tarvelo.zip";
  run(state,
      tarvelo::test_support::built(TARVELO_PACK_EXE) + " pack '" + (tree_root() / "ROUTES").string() +
          "' -o '" + out.string() + "' --level 6 >/dev/null",
      out);
}

void BM_ZipRecursive(benchmark::State& state) {
  const fs::path out = tree_root().parent_path() / "bench_zip.zip";
  // The cd makes the stored names start at ROUTES instead of at the temporary folder.
  run(state, "cd '" + tree_root().string() + "' && zip -q -r -6 '" + out.string() + "' ROUTES", out);
}

}  // namespace

BENCHMARK(BM_TarveloPack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ZipRecursive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  fs::remove_all(tree_root());
  fs::remove(tree_root().parent_path() / "bench_tarvelo.zip");
  fs::remove(tree_root().parent_path() / "bench_zip.zip");
}
