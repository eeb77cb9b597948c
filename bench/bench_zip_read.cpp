// Reading every entry of a pack of a few thousand small files and a few large ones, stored,
// deflated and Zstandard, beside the same read done by `unzip -p` to /dev/null.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tarvelo/core/zip_archive.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::core::ZipArchive;

// Times two readers of the same archives, ZipArchive inside the process and a shell command
// outside it. Both benchmarks call packs(), whose first call writes a source tree, sums its file
// sizes and runs a Python script over it to make the archives. Each then picks its archive with
// pack_name() and reports throughput from the unpacked total, so the rates of all methods and of
// both readers can be compared directly. The folder stays until the static Packs is destroyed at
// exit.
struct Packs {
  fs::path dir;
  std::uint64_t total_bytes = 0;

  Packs() {
    std::string templ = (fs::temp_directory_path() / "tarvelo-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so templ holds the real folder name only after this call.
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ;
    std::uint32_t x = 1;
    // The fixed seed and wrapping 32-bit arithmetic give the same files on every run. The first
    // value is 1 * 1664525 + 1013904223 = 1015568748, so f0.txt gets 200 + 1015568748 % 600 = 548
    // pairs of word and number.
    auto next = [&] { return x = x * 1664525u + 1013904223u; };
    const char* words[] = {"shape", "texture", "route", "signal", "track",
                           "wagon", "engine",  "( ",    ") ",     "\r\n"};
    for (int i = 0; i < 3000; ++i) {
      std::string text;
      const int n = 200 + static_cast<int>(next() % 600);
      for (int k = 0; k < n; ++k) text += words[next() % 10], text += std::to_string(next() % 1000) + " ";
      write(dir / "src" / ("d" + std::to_string(i % 30)) / ("f" + std::to_string(i) + ".txt"), text);
    }
    for (int i = 0; i < 3; ++i) {
      std::string big;
      big.reserve(8 << 20);
      while (big.size() < (8u << 20)) {
        // Half noise, half repeats: roughly the mix of textures and terrain.
        for (int k = 0; k < 64; ++k) big.push_back(static_cast<char>(next() >> 24));
        // Each pass adds 64 + 64 bytes, so 65536 passes end at exactly 8 MiB, the size reserved.
        big.append(64, static_cast<char>(next() % 4));
      }
      write(dir / "src" / "big" / ("terrain" + std::to_string(i) + ".bin"), big);
    }
    for (const auto& e : fs::recursive_directory_iterator(dir / "src"))
      if (e.is_regular_file()) total_bytes += e.file_size();
    const std::string cmd = "python3 '" TARVELO_SOURCE_DIR "/core/tests/tools/make_zip_fixtures.py' '" +
                            (dir / "src").string() + "' '" + dir.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  ~Packs() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of this statement, so the sizes summed later are
    // those of complete files.
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

Packs& packs() {
  static Packs p;
  return p;
}

const char* pack_name(int method) {
  switch (method) {
    case 0:
      return "py_stored.zip";
    case 8:
      return "py_deflate.zip";
    default:
      return "py_zstd.zip";
  }
}

void BM_ReadAllEntries(benchmark::State& state) {
  const fs::path pack = packs().dir / pack_name(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string error;
    // Inside the timed loop, so each iteration pays for opening the archive as well as for its
    // entries.
    const auto zip = ZipArchive::open(pack, &error);
    if (!zip) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (const auto& e : zip->entries) {
      auto bytes = zip->read_entry(e, &error);
      if (!bytes) {
        state.SkipWithError(error.c_str());
        return;
      }
      benchmark::DoNotOptimize(bytes->data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packs().total_bytes));
}
BENCHMARK(BM_ReadAllEntries)
    ->ArgName("method")
    ->Arg(0)
    ->Arg(8)
    ->Arg(93)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference: Info-ZIP's unzip, which has no Zstandard support.
void BM_UnzipToDevNull(benchmark::State& state) {
  const fs::path pack = packs().dir / pack_name(static_cast<int>(state.range(0)));
  const std::string cmd = "unzip -qq -p '" + pack.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("unzip failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packs().total_bytes));
}
// The work happens in a child process, whose CPU time the default measure leaves out, hence real
// time.
BENCHMARK(BM_UnzipToDevNull)->ArgName("method")->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
