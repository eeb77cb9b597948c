// DXT1 encode speed of the ACE writer's block encoder, in source megabytes per second, beside the
// time ImageMagick takes for the same picture.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tarvelo/ace_tool/ace_writer.h"
#include "tarvelo/ace_tool/dxt1_encoder.h"

namespace {

std::vector<std::uint8_t> picture(std::uint32_t w, std::uint32_t h) {
  std::vector<std::uint8_t> p(std::size_t(w) * h * 4);
  std::uint32_t seed = 12345;
  for (std::size_t i = 0; i < p.size(); i += 4) {
    seed = seed * 1103515245u + 12345u;
    const std::size_t x = (i / 4) % w, y = (i / 4) / w;
    p[i] = std::uint8_t(x + (seed >> 28));
    p[i + 1] = std::uint8_t(y + (seed >> 26 & 7));
    p[i + 2] = std::uint8_t((x ^ y) + (seed >> 29));
    p[i + 3] = 255;
  }
  return p;
}

void BM_EncodeBlocks(benchmark::State& state) {
  const auto pixels = picture(256, 256);
  for (auto _ : state) {
    std::uint64_t sum = 0;
    for (std::size_t b = 0; b + 64 <= pixels.size(); b += 64)
      sum += tarvelo::tools::encode_dxt1_block(&pixels[b], false);
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
}
BENCHMARK(BM_EncodeBlocks);

void BM_WriteAceDxt1(benchmark::State& state) {
  const auto side = std::uint32_t(state.range(0));
  const auto threads = unsigned(state.range(1));
  const auto pixels = picture(side, side);
  for (auto _ : state) {
    auto result = tarvelo::tools::write_ace(side, side, pixels,
                                            {tarvelo::tools::AceFormat::dxt1, true, false, threads});
    benchmark::DoNotOptimize(result.bytes.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(pixels.size()));
}
// Second argument: encoding threads, 0 for one per core. Real time, as the work is spread over threads.
BENCHMARK(BM_WriteAceDxt1)->ArgsProduct({{256, 1024}, {1, 0}})->UseRealTime();

// ImageMagick's DXT1 encoder on the same 1024x1024 picture (process start and PNG read included).
void BM_ImageMagickDxt1(benchmark::State& state) {
  char folder[] = "/tmp/tarvelo-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string input = std::string(folder) + "/in.rgba";
  {
    const auto pixels = picture(1024, 1024);
    FILE* f = std::fopen(input.c_str(), "wb");
    std::fwrite(pixels.data(), 1, pixels.size(), f);
    std::fclose(f);
  }
  const std::string command = "convert -size 1024x1024 -depth 8 rgba:" + input +
                              " -define dds:compression=dxt1 -define dds:mipmaps=0 dds:- >/dev/null 2>&1";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) state.SkipWithError("convert failed");
  }
  std::remove(input.c_str());
  rmdir(folder);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * 1024 * 1024 * 4);
}
BENCHMARK(BM_ImageMagickDxt1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
