// A legacy consist's per-step exchange with the real tarvelo-dllhost32: 20 trains of 100 cars,
// a kit DLL on each first car, 64 track items ahead and 40 sound-trigger records (case exchange),
// against the client's bare request 4 with the same frame filled once before the loop (the
// anchor, bare_frame). Aim: exchange at most 1.3 times the anchor.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/route/track_database.h>
#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/simulation/trains/train.h>
#include <tarvelo/trainplugin/dll_host_client.h>
#include <tarvelo/trainplugin/legacy_consist.h>
#include <tarvelo/trainplugin/legacy_world.h>
#include <tarvelo/trainplugin/settings/dll_settings.h>
#include <tarvelo/trainplugin/utf16_text.h>
#include "tarvelo/test_support/paths.h"

namespace tp = tarvelo::trainplugin;
namespace dh = tarvelo::dllhost;
namespace sim = tarvelo::simulation;

namespace {

// Units are numbered flat over all the trains: car c of train t is unit t * CARS + c. Train 3 thus
// begins at unit 300 and the last of the 2000 units is 1999. The sound triggers and both layouts
// below count on this order.
constexpr std::size_t TRAINS = 20;
constexpr std::size_t CARS = 100;

// Both set-ups name this DLL and this host program, so the two cases differ in the client's work
// and not in what a host has to load.
const std::string kDll = tarvelo::test_support::built(TARVELO_DLLHOST_KIT) + "/rts104.dll";
const std::filesystem::path kHost = tarvelo::test_support::built(TARVELO_DLLHOST_PROGRAM);

// The fixture holds pointers into itself: the trains' specs point at engine and wagon, and world
// points at tdb. It must stay where it was built, and those members are declared before their
// users so that they are destroyed after them.
struct Fixture {
  tarvelo::formats::WagonDefinition engine;
  tarvelo::formats::WagonDefinition wagon;
  std::vector<std::unique_ptr<sim::Train>> trains;
  std::vector<const sim::Train*> train_list;
  tarvelo::formats::TrackDatabase tdb;
  tp::LegacyWorld world;
  tarvelo::core::Vfs vfs;
  std::unique_ptr<tp::LegacyConsist> consist;
  std::unique_ptr<tp::DllHostClient> bare;
  dh::FrameState frame;

  // The order matters: the trains and the world come first, then the consist, then the bare
  // client, whose requests take their car states from the consist. There is no benchmark state to
  // report to here, so a failure aborts the process.
  Fixture() {
    engine.mass = 80000;
    engine.length = 20;
    engine.engine.emplace();
    engine.engine->type = 0;
    wagon.mass = 60000;
    wagon.length = 14;
    // Every train is made from this one list, in which only car 0 is then switched to the engine.
    std::vector<sim::Train::CarSpec> specs(CARS, sim::Train::CarSpec{&wagon, 0, 0, {}});
    specs[0].wagon = &engine;
    for (std::size_t t = 0; t < TRAINS; ++t) {
      trains.push_back(std::make_unique<sim::Train>(specs, sim::TrainSettings{}));
      train_list.push_back(trains.back().get());
    }
    tdb.items.resize(64);
    for (std::uint32_t i = 0; i < 64; ++i) {
      tdb.items[i].id = i;
      tdb.items[i].kind = tarvelo::formats::TrackItemKind::SpeedPost;
      tdb.items[i].speedpost_values = {2, 80, 0};
      world.items_ahead.push_back(dh::ItemAhead{100.0f * i, 0, 2, 0, i});
    }
    world.track_database = &tdb;
    world.look_ahead = 5000;
    for (std::uint32_t i = 0; i < 40; ++i) {
      dh::BlockUpdate r{};
      // Only first cars get a record, and 40 records over 20 trains give each train two: i = 3 and
      // i = 23 both name unit 300.
      r.unit = static_cast<std::uint32_t>((i % TRAINS) * CARS);
      r.source = -1;
      world.sound_triggers.push_back(r);
    }

    // Supplies the unit settings in memory in place of reading them from files. The engine is
    // recognised by its address, not its contents, so UnitInfo must carry a pointer to this
    // fixture's own definition. Of the 2000 units, 20 get a DLL; the others keep only their car
    // id.
    const auto reader = [this](tp::UnitDllSettings& s, const tarvelo::core::Vfs&,
                               const std::filesystem::path&, const tp::LegacyConsist::UnitInfo& unit,
                               const std::optional<tarvelo::core::VirtualPath>&, tp::SoundSetTable&,
                               std::string&) {
      s.car_id = unit.car_id;
      if (unit.wagon != &engine) return;
      s.engine_kind = 1;
      s.dll_path = tp::utf8_to_utf16(kDll);
      s.dll_found = true;
    };
    // The same units twice, grouped by train for the layout and flat for the set-up. Both are
    // filled in one pass so that their order agrees. The ids count from 1: the first car of the
    // second train is unit 100 with id 101.
    std::vector<std::vector<tp::LegacyConsist::UnitInfo>> groups(TRAINS);
    std::vector<tp::LegacyConsist::UnitInfo> all;
    for (std::size_t t = 0; t < TRAINS; ++t)
      for (std::size_t c = 0; c < CARS; ++c) {
        tp::LegacyConsist::UnitInfo u{c == 0 ? &engine : &wagon,
                                      {},
                                      static_cast<std::uint32_t>(t * CARS + c + 1),
                                      static_cast<std::uint32_t>(t * CARS + c + 1)};
        groups[t].push_back(u);
        all.push_back(u);
      }
    std::string error;
    // Each step needs the one before it, and the chain stops at the first that fails.
    consist = tp::LegacyConsist::setup(reader, vfs, "/tmp", all, {}, &error, kHost);
    if (!consist || !consist->send_layout(vfs, groups, train_list) ||
        !consist->enter(0, *trains[0], true, -1))
      std::abort();

    // The anchor: the same units in a host of its own, and the frame that the consist sends.
    bare = tp::DllHostClient::start(&error, kHost);
    if (!bare) std::abort();
    // Written out by hand, these must give the values that the reader and the groups above gave
    // the consist; a change to one side has to be made to the other, or the anchor measures a
    // different load.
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
      // i / CARS finds the train: unit 250 is car 50 of train 2. The first train gets kind 1 and
      // the others kind 3, set again to the same value for each car.
      layout.trains[i / CARS].kind = i < CARS ? 1 : 3;
      layout.trains[i / CARS].units.push_back({static_cast<std::int32_t>(i), {}});
    }
    std::vector<dh::LoadedDll> loaded;
    tp::LegacyConsist::Outputs outputs;
    dh::ConsistValues values;
    layout.cars = consist->fill_car_states(train_list, nullptr);
    // Entering sends the cars of the first train alone, with a default world, whereas the layout
    // and the frame carry those of all 20 trains.
    const sim::Train* first[] = {trains[0].get()};
    const tp::LegacyWorld plain;
    if (!bare->request_load(load, loaded) || !bare->request_layout(layout, outputs, values) ||
        !bare->request_enter({0, true, consist->fill_car_states(first, &plain), -1}, outputs, values))
      std::abort();
    // The remaining fields mirror the world and the step of 0.05 that the exchange case passes, so
    // that both hosts are asked for like work. A world field that the exchange comes to send has
    // to be copied here as well.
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

// Built on the first call and kept for the whole process. Both cases call it ahead of their timed
// loop, so starting the hosts and loading the DLLs is in neither time, even when a case is run
// again with more iterations.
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
// Real time, because the host works in a process of its own and its share would be missing from
// this process's CPU time.
BENCHMARK(exchange)->UseRealTime()->Unit(benchmark::kMicrosecond);

void bare_frame(benchmark::State& state) {
  Fixture& f = fixture();
  // Kept outside the loop, so each answer is decoded into the same objects.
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
