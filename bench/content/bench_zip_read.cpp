// Reading every entry of a pack of a few thousand small files and a few large ones, stored,
// deflated and Zstandard, beside the same read done by `unzip -p` to /dev/null, `zstd -d` of the
// same Zstandard frames and a plain read of the stored pack; and zlib beside libdeflate over the
// pack's deflate streams.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "tarvelo/core/whole_inflate.h"
#include "tarvelo/core/zip_archive.h"
#include "tarvelo/test_support/paths.h"

namespace {

namespace fs = std::filesystem;
using tarvelo::core::ZipArchive;

// A scratch folder holding the source files under src and, beside them, the packs that the Python
// script makes of them. The destructor removes the whole folder, so paths into it hold only as
// long as the object lives.
struct Packs {
  fs::path dir;
  // Uncompressed size of all source files. The benchmarks that read whole packs count this many
  // bytes a pass whatever the method, which makes their throughputs comparable.
  std::uint64_t total_bytes = 0;

  Packs() {
    std::string templ = (fs::temp_directory_path() / "tarvelo-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ;
    std::uint32_t x = 1;
    // A fixed seed and a plain recurrence give the same files in every run, so results of
    // different runs compare. Any added or dropped call shifts all the content after it.
    auto next = [&] { return x = x * 1664525u + 1013904223u; };
    const char* words[] = {"shape", "texture", "route", "signal", "track",
                           "wagon", "engine",  "( ",    ") ",     "\r\n"};
    for (int i = 0; i < 3000; ++i) {
      std::string text;
      // 200 to 799 words, each followed by a number below 1000 and a space. The 3000 files spread
      // over 30 folders, 100 in each.
      const int n = 200 + static_cast<int>(next() % 600);
      for (int k = 0; k < n; ++k) text += words[next() % 10], text += std::to_string(next() % 1000) + " ";
      write(dir / "src" / ("d" + std::to_string(i % 30)) / ("f" + std::to_string(i) + ".txt"), text);
    }
    for (int i = 0; i < 3; ++i) {
      std::string big;
      big.reserve(8 << 20);
      // A turn adds 64 noise bytes and 64 copies of one byte from 0 to 3, so 65536 turns fill
      // exactly 8 MiB and the reserved space is never outgrown.
      while (big.size() < (8u << 20)) {
        // Half noise, half repeats: roughly the mix of textures and terrain.
        for (int k = 0; k < 64; ++k) big.push_back(static_cast<char>(next() >> 24));
        big.append(64, static_cast<char>(next() % 4));
      }
      write(dir / "src" / "big" / ("terrain" + std::to_string(i) + ".bin"), big);
    }
    for (const auto& e : fs::recursive_directory_iterator(dir / "src"))
      if (e.is_regular_file()) total_bytes += e.file_size();
    const std::string cmd = "python3 '" + tarvelo::test_support::source_dir() +
                            "/core/tests/tools/make_zip_fixtures.py' '" + (dir / "src").string() + "' '" +
                            dir.string() + "'";
    if (std::system(cmd.c_str()) != 0) std::abort();
  }
  ~Packs() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static void write(const fs::path& p, const std::string& bytes) {
    // An ofstream does not make missing folders, so they have to exist before the file is opened.
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
};

Packs& packs() {
  // Built on the first call, which the benchmarks make before their timed loops, and destroyed at
  // normal program exit, when the folder goes too.
  static Packs p;
  return p;
}

// Maps a zip method number to the file the script wrote: 0 is stored, 8 deflate, and 93,
// Zstandard, falls under the default with any other number.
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
    // Opening is inside the loop, so reading the archive's entry list is part of the measured
    // time.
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

// The compressed bodies of one pack's entries with their sizes, and all of them in one file.
struct Bodies {
  // streams[i] and sizes[i] belong to the same entry; total is the sum of sizes, thus uncompressed
  // bytes.
  std::vector<std::string> streams;
  std::vector<std::uint64_t> sizes;
  std::uint64_t total = 0;
  fs::path joined;
};

const Bodies& bodies(int method) {
  static Bodies by_method[2];
  // Slot 0 is for deflate and slot 1 for every other method, so only one method besides 8 can be
  // used in a run; here that is 93.
  Bodies& b = by_method[method == 8 ? 0 : 1];
  // Filled streams mark a slot as done, and later calls return it without touching the pack.
  if (!b.streams.empty()) return b;
  std::string error;
  const auto zip = ZipArchive::open(packs().dir / pack_name(method), &error);
  if (!zip) std::abort();
  b.joined = packs().dir / (std::string(pack_name(method)) + ".frames");
  std::ofstream joined(b.joined, std::ios::binary);
  for (const auto& e : zip->entries) {
    // A pack can hold entries kept with another method, which the decoder for this one could not
    // read.
    if (e.method != method) continue;
    auto raw = zip->read_raw(e, &error);
    if (!raw) std::abort();
    // The body is written before it is moved into the list, since the move leaves raw without its
    // content. The file is flushed and closed when joined goes out of scope, before the caller can
    // read it.
    joined.write(raw->data(), static_cast<std::streamsize>(raw->size()));
    b.streams.push_back(std::move(*raw));
    b.sizes.push_back(e.uncompressed_size);
    b.total += e.uncompressed_size;
  }
  return b;
}

// zlib (arg 0) and libdeflate (arg 1) over the same deflate streams, into buffers of the known size.
void BM_InflateStreams(benchmark::State& state) {
  const Bodies& b = bodies(8);
  const bool fast = state.range(0) == 1;
  for (auto _ : state) {
    for (std::size_t i = 0; i < b.streams.size(); ++i) {
      // Allocated and zero-filled for each stream with both libraries, so both carry the same
      // extra cost.
      std::string out(b.sizes[i], '\0');
      bool ok = false;
      if (fast) {
        ok = tarvelo::core::inflate_whole(tarvelo::core::DeflateWrapper::raw, b.streams[i].data(),
                                          b.streams[i].size(), out.data(), out.size());
      } else {
        z_stream zs{};
        // Negative window bits mean raw deflate without a zlib header or checksum, which is how
        // zip stores it; 15 allows the full 32 KiB window.
        inflateInit2(&zs, -15);
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.streams[i].data()));
        zs.avail_in = static_cast<uInt>(b.streams[i].size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = static_cast<uInt>(out.size());
        // With the whole input and an output of the final size, one call has to reach the end of
        // the stream. Comparing total_out also catches a stream that ends short of the recorded
        // size.
        ok = inflate(&zs, Z_FINISH) == Z_STREAM_END && zs.total_out == out.size();
        // Comes before the check of ok, so zlib's state is freed on failure as well.
        inflateEnd(&zs);
      }
      if (!ok) {
        state.SkipWithError("a stream did not inflate");
        return;
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.total));
}
BENCHMARK(BM_InflateStreams)
    ->ArgName("libdeflate")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The Zstandard reference: the zstd program decoding the pack's frames, one after another in one file.
void BM_ZstdCliSameFrames(benchmark::State& state) {
  const Bodies& b = bodies(93);
  // The time includes starting a shell and the zstd program in every pass.
  const std::string cmd = "zstd -q -d -c '" + b.joined.string() + "' > /dev/null";
  for (auto _ : state) {
    if (std::system(cmd.c_str()) != 0) {
      state.SkipWithError("zstd failed");
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * b.total));
}
// Wall time is needed because the decoding happens in a child process, whose work is missing from
// this process's CPU time.
BENCHMARK(BM_ZstdCliSameFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor for stored entries: the stored pack read into memory in one go.
void BM_PlainReadStoredPack(benchmark::State& state) {
  const fs::path pack = packs().dir / pack_name(0);
  for (auto _ : state) {
    std::ifstream in(pack, std::ios::binary);
    std::string bytes(fs::file_size(pack), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    benchmark::DoNotOptimize(bytes.data());
  }
  // Counts the bytes of the files and not the slightly larger pack with its zip headers, so that
  // the rate is in the same terms as BM_ReadAllEntries.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * packs().total_bytes));
}
BENCHMARK(BM_PlainReadStoredPack)->Unit(benchmark::kMillisecond)->UseRealTime();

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
// unzip also works in a child process, hence wall time again.
BENCHMARK(BM_UnzipToDevNull)->ArgName("method")->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
