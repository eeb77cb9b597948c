// How far past its deadline a frame starts: the frame limiter (a high-resolution sleep to 0.3 ms
// before the deadline, then a spin) against std::this_thread::sleep_until on the same deadlines.
// Counters in microseconds: the median and the 99th percentile of the lateness, and the largest
// early start (which must stay 0 for the limiter).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "tarvelo/platform/high_resolution_timer.h"
#include "tarvelo/viewer/shell/frame/frame_timer.h"

namespace {

void report(benchmark::State& state, std::vector<double> late_us) {
  if (late_us.empty()) return;
  std::sort(late_us.begin(), late_us.end());
  state.counters["median_us"] = late_us[late_us.size() / 2];
  state.counters["p99_us"] = late_us[late_us.size() * 99 / 100];
  state.counters["early_us"] = std::max(0.0, -late_us.front());
}

// range(0): frames per second.
void BM_FrameTimer(benchmark::State& state) {
  tarvelo::viewer::FrameTimer timer;
  timer.set_limit(static_cast<int>(state.range(0)));
  timer.wait_until();
  std::vector<double> late;
  for (auto _ : state) {
    const std::int64_t deadline = timer.next();
    timer.wait_until();
    late.push_back(static_cast<double>(tarvelo::platform::steady_now_ns() - deadline) / 1000.0);
  }
  report(state, std::move(late));
}

void BM_SleepUntil(benchmark::State& state) {
  const auto period =
      std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / static_cast<double>(state.range(0))));
  auto deadline = std::chrono::steady_clock::now() + period;
  std::vector<double> late;
  for (auto _ : state) {
    std::this_thread::sleep_until(deadline);
    late.push_back(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - deadline).count());
    deadline += period;
  }
  report(state, std::move(late));
}

BENCHMARK(BM_FrameTimer)->Arg(144)->Arg(500)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SleepUntil)->Arg(144)->Arg(500)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
