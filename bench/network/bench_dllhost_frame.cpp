// The real tarvelo-dllhost32 answering request 4: for an empty consist (the anchor, against the
// hello round trip taken in turn with it: at most 1.5 times it), and for consists of 1, 20 and 2000
// locomotives with cabs of 100 controls whose fake DLLs return at once (aims: 20 units within
// 1 ms, 2000 within 300 ms), and 20 whose DLLs ask for 50 objects by name in every _Run (aim:
// at most 20 % above the 20 plain ones, the two taken in turn). The frame of 20 units whose DLLs are
// real 32-bit Windows DLLs, beside the one of the i386 stand-ins, taken in turn (aim: at most 1.3
// times it). A last run counts the host's resident memory over 10 000 frames of 20 units: it stays
// flat from frame 1 000 on.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <tarvelo/dllhost/request_codec.h>
#include "tarvelo/test_support/paths.h"

#include "bench_in_turn.h"
#include "raw_host.h"

namespace dh = tarvelo::dllhost;

namespace {

// The benchmark and the hosts it starts on one processor: a round trip is then two switches on
// it. Across processors this virtual machine's wake-ups take 11 µs in some runs and 120 µs in
// others, as the scheduler happens to place each host, and drown what the frames differ in.
const bool kOneProcessor = [] {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(std::max(::sched_getcpu(), 0), &one);
  return ::sched_setaffinity(0, sizeof one, &one) == 0;
}();

const std::string kKit = tarvelo::test_support::built(TARVELO_DLLHOST_KIT);

std::vector<std::uint8_t> encoded(auto write, const auto& request) {
  std::vector<std::uint8_t> payload(dh::MAX_PAYLOAD);
  dh::Writer w(payload.data());
  write(w, request);
  payload.resize(w.length());
  return payload;
}

// Linked cars, so that the entered first unit takes and initialises every other one.
std::vector<dh::CarState> linked_cars(std::size_t units) {
  std::vector<dh::CarState> cars(units, dh::CarState{});
  for (std::size_t i = 0; i < units; ++i)
    cars[i].packed = (i > 0 ? 0x10000u : 0u) | (i + 1 < units ? 0x20000u : 0u);
  return cars;
}

struct Consist {
  dh::test::RawHost host;
  std::vector<std::uint8_t> frame;
};

// A host serving `units` locomotives, entered and ready for frames; names: objects asked by name;
// windows: the DLLs are the kit's 32-bit Windows DLLs.
Consist* consist(std::size_t units, int names, bool windows = false) {
  static std::map<std::tuple<std::size_t, int, bool>, std::unique_ptr<Consist>> made;
  auto& slot = made[{units, names, windows}];
  if (slot) return slot.get();
  slot = std::make_unique<Consist>();
  Consist& c = *slot;
  ::setenv("TARVELO_FAKE_DLL_GATHER", "1", 1);
  // Set for every host, also to 0: the fake DLL's getenv calls then cost the same with names and
  // without, and the frames differ in the names alone.
  ::setenv("TARVELO_FAKE_DLL_NAMES", std::to_string(names).c_str(), 1);
  const bool started =
      c.host.make_objects() && c.host.start(tarvelo::test_support::built(TARVELO_DLLHOST_PROGRAM));
  ::unsetenv("TARVELO_FAKE_DLL_NAMES");
  ::unsetenv("TARVELO_FAKE_DLL_GATHER");
  if (!started) std::abort();
  dh::LoadRequest load;
  dh::UnitSettings s;
  s.engine_kind = 1;
  s.dll_path = std::u16string(kKit.begin(), kKit.end()) + (windows ? u"/pe/rts104.dll" : u"/rts104.dll");
  s.exterior_animations = {u"wheels", u"pantograph"};
  s.cab.parsed = true;
  s.cab.switches.resize(100);
  for (std::uint32_t i = 0; i < 100; ++i) {
    s.cab.switches[i].id = i;
    s.cab.switches[i].state_count = 3;
  }
  // The settings of 2000 such units do not fit one request: layouts add them in parts.
  constexpr std::size_t PART = 500;
  load.units.assign(std::min(units, PART), s);
  const auto send = [&](std::uint32_t code, const std::vector<std::uint8_t>& payload) {
    if (c.host.exchange(code, payload, std::nullopt, dh::PROTOCOL_VERSION, 60000).status != 0) std::abort();
  };
  send(2, encoded(dh::write_load_request, load));
  for (std::size_t have = load.units.size(); have < units;) {
    dh::LayoutRequest layout;
    layout.trains.resize(1);
    for (std::size_t i = 0; i < have; ++i)
      layout.trains[0].units.push_back({static_cast<std::int32_t>(i), {}});
    const std::size_t more = std::min(units - have, PART);
    for (std::size_t i = 0; i < more; ++i) layout.trains[0].units.push_back({-1, s});
    send(8, encoded(dh::write_layout_request, layout));
    have += more;
  }
  dh::EnterRequest enter{0, true, linked_cars(units), -1};
  if (units > 0) send(3, encoded(dh::write_enter_request, enter));
  dh::FrameState frame;
  frame.step = 0.05f;
  frame.cars = linked_cars(units);
  c.frame = encoded(dh::write_frame_request, frame);
  return &c;
}

// The host's processor time so far, in seconds (user and system).
double host_cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  double ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::atof(field.c_str());
  return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Also counts the host's processor time per request, which a loaded machine disturbs less.
void round_trip(benchmark::State& state, dh::test::RawHost& h, std::uint32_t code,
                const std::vector<std::uint8_t>& payload) {
  const double cpu_before = host_cpu_seconds(h.process->pid());
  for (auto _ : state) {
    const dh::test::Answer a = h.exchange(code, payload);
    if (!a.answered || a.status != 0) {
      state.SkipWithError("the host did not answer");
      break;
    }
    benchmark::DoNotOptimize(a.reply.data());
  }
  state.counters["host_cpu_us"] = benchmark::Counter((host_cpu_seconds(h.process->pid()) - cpu_before) * 1e6 /
                                                     static_cast<double>(state.iterations()));
}

void hello(benchmark::State& state) { round_trip(state, consist(0, 0)->host, 1, {}); }
BENCHMARK(hello)->UseRealTime();

void empty_frame(benchmark::State& state) {
  Consist* c = consist(0, 0);
  round_trip(state, c->host, 4, c->frame);
}
BENCHMARK(empty_frame)->UseRealTime();

void frame_of_units(benchmark::State& state) {
  Consist* c = consist(static_cast<std::size_t>(state.range(0)), 0);
  round_trip(state, c->host, 4, c->frame);
}
BENCHMARK(frame_of_units)->Arg(1)->Arg(20)->Arg(2000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A request to a host, as one of two taken in turn.
auto request(benchmark::State& state, dh::test::RawHost& host, std::uint32_t code,
             const std::vector<std::uint8_t>& payload) {
  return [&state, &host, code, &payload] {
    const dh::test::Answer a = host.exchange(code, payload);
    if (!a.answered || a.status != 0) state.SkipWithError("the host did not answer");
  };
}

// The anchor of the empty frame: hello and the empty frame in turn on one host.
void hello_and_empty_frame(benchmark::State& state) {
  Consist* c = consist(0, 0);
  static const std::vector<std::uint8_t> none;
  tarvelo::bench::in_turn(state, "hello_ns", request(state, c->host, 1, none), "empty_frame_ns",
                          request(state, c->host, 4, c->frame));
}
BENCHMARK(hello_and_empty_frame)->UseRealTime();

// The names' share: a frame of the 20 plain units and one of the 20 asking names, in turn.
void frames_of_20_with_and_without_names(benchmark::State& state) {
  Consist* plain = consist(20, 0);
  Consist* names = consist(20, 50);
  tarvelo::bench::in_turn(state, "plain_ns", request(state, plain->host, 4, plain->frame), "names_ns",
                          request(state, names->host, 4, names->frame));
}
BENCHMARK(frames_of_20_with_and_without_names)->UseRealTime();

// Through Wine: a frame of the 20 stand-ins and one of the same 20 as Windows DLLs, in turn.
void frames_of_20_linux_and_windows_dlls(benchmark::State& state) {
  Consist* linux_dlls = consist(20, 0);
  Consist* windows_dlls = consist(20, 0, true);
  tarvelo::bench::in_turn(state, "linux_ns", request(state, linux_dlls->host, 4, linux_dlls->frame),
                          "windows_ns", request(state, windows_dlls->host, 4, windows_dlls->frame));
}
BENCHMARK(frames_of_20_linux_and_windows_dlls)->UseRealTime();

std::int64_t resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) return std::atoll(line.c_str() + 6);
  return -1;
}

void resident_memory_over_frames(benchmark::State& state) {
  Consist* c = consist(20, 50);
  for (auto _ : state) {
    std::int64_t at_1000 = 0;
    for (int i = 1; i <= 10000; ++i) {
      if (c->host.exchange(4, c->frame).status != 0) {
        state.SkipWithError("the host did not answer");
        return;
      }
      if (i == 1000) at_1000 = resident_kib(c->host.process->pid());
    }
    state.counters["rss_kib_at_1000"] = static_cast<double>(at_1000);
    state.counters["rss_growth_kib_to_10000"] =
        static_cast<double>(resident_kib(c->host.process->pid()) - at_1000);
  }
}
BENCHMARK(resident_memory_over_frames)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
