// The updater's file digest over a 256 MiB file, beside the same file mapped and hashed by OpenSSL
// in one EVP call, the two in turn.

#include "bench_in_turn.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tarvelo/update/download.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFileSize = 256u << 20;

struct BigFile {
  fs::path dir;
  fs::path file;
  BigFile() {
    std::string templ = (fs::temp_directory_path() / "tarvelo-bench-XXXXXX").string();
    if (::mkdtemp(templ.data()) == nullptr) std::abort();
    dir = templ;
    file = dir / "release.zip";
    std::vector<std::uint32_t> block(1 << 18);
    std::uint32_t x = 1;
    std::ofstream out(file, std::ios::binary);
    for (std::size_t written = 0; written < kFileSize; written += block.size() * 4) {
      for (auto& w : block) w = x = x * 1664525u + 1013904223u;
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size() * 4));
    }
  }
  ~BigFile() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
};

const BigFile& big_file() {
  static const BigFile f;
  return f;
}

// The updater's digest and the mapped one in turn. Both meet the file in the page cache: it is
// read whole once before the first turn, and each run of either reads it all. Counters:
// sha256_file_ns and evp_mapped_ns, a digest of the whole file each.
void digest(benchmark::State& state) {
  const fs::path& file = big_file().file;
  if (tarvelo::update::sha256_file(file).size() != 64) return state.SkipWithError("no digest");
  tarvelo::bench::in_turn(
      state, "sha256_file_ns",
      [&] {
        std::string hex = tarvelo::update::sha256_file(file);
        benchmark::DoNotOptimize(hex);
        if (hex.size() != 64) state.SkipWithError("no digest");
      },
      "evp_mapped_ns",
      [&] {
        const int fd = ::open(file.c_str(), O_RDONLY);
        void* map = ::mmap(nullptr, kFileSize, PROT_READ, MAP_PRIVATE, fd, 0);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_Digest(map, kFileSize, digest, &length, EVP_sha256(), nullptr);
        benchmark::DoNotOptimize(digest);
        ::munmap(map, kFileSize);
        ::close(fd);
      });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 *
                          static_cast<std::int64_t>(kFileSize));
}
BENCHMARK(digest)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
