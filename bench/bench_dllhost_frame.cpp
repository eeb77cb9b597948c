// The real tarvelo-dllhost32 answering request 4 for an empty consist, against its answer to
// request 1 in the same run (aim: at most 1.5 times the hello). The frame costs what it decodes
// and encodes, not a clearing of its 8 MiB reply buffer.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <tarvelo/dllhost/request_codec.h>

#include "raw_host.h"

namespace dh = tarvelo::dllhost;

namespace {

dh::test::RawHost& host() {
  static dh::test::RawHost* h = [] {
    auto* raw = new dh::test::RawHost();
    if (!raw->make_objects() || !raw->start(TARVELO_DLLHOST_PROGRAM)) std::abort();
    return raw;
  }();
  return *h;
}

void round_trip(benchmark::State& state, std::uint32_t code, const std::vector<std::uint8_t>& payload) {
  dh::test::RawHost& h = host();
  for (auto _ : state) {
    const dh::test::Answer a = h.exchange(code, payload);
    if (!a.answered || a.status != 0) {
      state.SkipWithError("the host did not answer");
      break;
    }
    benchmark::DoNotOptimize(a.reply.data());
  }
}

void hello(benchmark::State& state) { round_trip(state, 1, {}); }
BENCHMARK(hello)->UseRealTime();

void empty_frame(benchmark::State& state) {
  std::vector<std::uint8_t> payload(dh::MAX_PAYLOAD);
  dh::Writer w(payload.data());
  dh::write_frame_request(w, dh::FrameState{});
  payload.resize(w.length());
  round_trip(state, 4, payload);
}
BENCHMARK(empty_frame)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
