// A legacy consist's per-step exchange with the real tarvelo-dllhost32: 20 trains of 100 cars,
// a kit DLL on each first car, 64 track items ahead and 40 sound-trigger records (case exchange),
// against the client's bare request 4 with the same frame filled once before the loop (the
// anchor, bare_frame). Aim: exchange at most 1.3 times the anchor.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <tarvelo/trainplugin/dll_host_client.h>

#include "bench_legacy_trains.h"

namespace tp = tarvelo::trainplugin;
namespace dh = tarvelo::dllhost;
namespace sim = tarvelo::simulation;
using tarvelo::bench::CARS;
using tarvelo::bench::kDll;
using tarvelo::bench::kHost;
using tarvelo::bench::TRAINS;

namespace {

struct Fixture : tarvelo::bench::LegacyTrains {
  std::unique_ptr<tp::DllHostClient> bare;
  dh::FrameState frame;

  Fixture() {
    std::string error;
    // The anchor: the same units in a host of its own, and the frame that the consist sends.
    bare = tp::DllHostClient::start(&error, kHost);
    if (!bare) std::abort();
    dh::LoadRequest load;
    dh::LayoutRequest layout;
    layout.trains.resize(TRAINS);
    for (std::size_t i = 0; i < all.size(); ++i) {
      dh::UnitSettings s;
      s.car_id = all[i].car_id;
      if (all[i].wagon == &engine) {
        s.engine_kind = 1;
        s.dll_path = tp::utf8_to_utf16(kDll);
      }
      load.units.push_back(s);
      layout.trains[i / CARS].kind = i < CARS ? 1 : 3;
      layout.trains[i / CARS].units.push_back({static_cast<std::int32_t>(i), {}});
    }
    std::vector<dh::LoadedDll> loaded;
    tp::LegacyConsist::Outputs outputs;
    dh::ConsistValues values;
    layout.cars = consist->fill_car_states(train_list, nullptr);
    const sim::Train* first[] = {trains[0].get()};
    const tp::LegacyWorld plain;
    if (!bare->request_load(load, loaded) || !bare->request_layout(layout, outputs, values) ||
        !bare->request_enter({0, true, consist->fill_car_states(first, &plain), -1}, outputs, values))
      std::abort();
    frame.time_of_day = world.time_of_day;
    frame.step = 0.05f;
    frame.world_value = world.world_value;
    frame.direction = 1;
    frame.cars = consist->fill_car_states(train_list, &world);
    frame.speed_limits = world.speed_limits;
    frame.next_limit = world.next_limit;
    frame.next_limit_distance = world.next_limit_distance;
    frame.items_ahead = world.items_ahead;
    frame.block_updates = world.sound_triggers;
    frame.look_ahead = world.look_ahead;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void exchange(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    if (!f.consist->exchange(0.05, f.train_list, f.world)) {
      state.SkipWithError(f.consist->host_status_text().c_str());
      break;
    }
  }
}
BENCHMARK(exchange)->UseRealTime()->Unit(benchmark::kMicrosecond);

void bare_frame(benchmark::State& state) {
  Fixture& f = fixture();
  tp::LegacyConsist::Outputs outputs;
  dh::ConsistValues values;
  for (auto _ : state) {
    if (!f.bare->request_frame(f.frame, outputs, values)) {
      state.SkipWithError(f.bare->last_error().c_str());
      break;
    }
    benchmark::DoNotOptimize(outputs.units.data());
  }
}
BENCHMARK(bare_frame)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
