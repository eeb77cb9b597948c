/*
 * Builds a full legacy consist, ready to be stepped, in the constructor of one struct. Trains,
 * track items and sound triggers are made first; then the consist is set up through a reader that
 * fills in the settings in memory, is sent the layout and is entered on the first train. Trains,
 * units and world hold pointers to the struct's own members, so it has to stay where it was built.
 */
#pragma once
// 20 trains of 100 cars in one legacy consist on the real tarvelo-dllhost32, a kit DLL on each
// first car, 64 track items ahead and 40 sound-trigger records in the world, laid out and entered.

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <tarvelo/core/vfs.h>
#include <tarvelo/formats/route/track_database.h>
#include <tarvelo/formats/stock/wagon_definition.h>
#include <tarvelo/simulation/trains/train.h>
#include <tarvelo/trainplugin/legacy_consist.h>
#include <tarvelo/trainplugin/legacy_world.h>
#include <tarvelo/trainplugin/settings/dll_settings.h>
#include <tarvelo/trainplugin/utf16_text.h>
#include "tarvelo/test_support/paths.h"

namespace tarvelo::bench {

namespace tp = tarvelo::trainplugin;
namespace dh = tarvelo::dllhost;
namespace sim = tarvelo::simulation;

inline constexpr std::size_t TRAINS = 20;
inline constexpr std::size_t CARS = 100;

inline const std::string kDll = tarvelo::test_support::built(TARVELO_DLLHOST_KIT) + "/rts104.dll";
inline const std::filesystem::path kHost = tarvelo::test_support::built(TARVELO_DLLHOST_PROGRAM);

struct LegacyTrains {
  tarvelo::formats::WagonDefinition engine;
  tarvelo::formats::WagonDefinition wagon;
  std::vector<std::unique_ptr<sim::Train>> trains;
  std::vector<const sim::Train*> train_list;
  tarvelo::formats::TrackDatabase tdb;
  tp::LegacyWorld world;
  tarvelo::core::Vfs vfs;
  std::unique_ptr<tp::LegacyConsist> consist;
  std::vector<std::vector<tp::LegacyConsist::UnitInfo>> groups;
  std::vector<tp::LegacyConsist::UnitInfo> all;

  LegacyTrains() {
    engine.mass = 80000;
    engine.length = 20;
    engine.engine.emplace();
    engine.engine->type = 0;
    wagon.mass = 60000;
    wagon.length = 14;
    std::vector<sim::Train::CarSpec> specs(CARS, sim::Train::CarSpec{&wagon, 0, 0, {}});
    // All cars start as the wagon and only the first becomes the engine, the one the reader below
    // gives a DLL.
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
      // The first value runs from 0 to 6300 in steps of 100, and the last is the item's id, which
      // is also its index in tdb.items.
      world.items_ahead.push_back(dh::ItemAhead{100.0f * static_cast<float>(i), 0, 2, 0, i});
    }
    world.track_database = &tdb;
    world.look_ahead = 5000;
    for (std::uint32_t i = 0; i < 40; ++i) {
      dh::BlockUpdate r{};
      // The index in `all` of a train's first car, counted from 0: record 1 and record 21 both
      // give 100, so each train gets two records.
      r.unit = static_cast<std::uint32_t>((i % TRAINS) * CARS);
      r.source = -1;
      world.sound_triggers.push_back(r);
    }

    // Stands in for reading settings from files. A unit is known as an engine by the address of
    // its definition, so groups and all must point at this struct's engine and not at a copy.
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
    groups.resize(TRAINS);
    for (std::size_t t = 0; t < TRAINS; ++t)
      for (std::size_t c = 0; c < CARS; ++c) {
        // The ids count from 1 through all trains, unlike the unit indices above: the first car of
        // the second train has index 100 and id 101, the last car of all id 2000.
        tp::LegacyConsist::UnitInfo u{c == 0 ? &engine : &wagon,
                                      {},
                                      static_cast<std::uint32_t>(t * CARS + c + 1),
                                      static_cast<std::uint32_t>(t * CARS + c + 1)};
        groups[t].push_back(u);
        all.push_back(u);
      }
    std::string error;
    consist = tp::LegacyConsist::setup(reader, vfs, "/tmp", all, {}, &error, kHost);
    // The order matters, and || stops at the first step that fails: the layout needs a consist,
    // and entering comes after the layout. A failure ends the program, so no benchmark measures a
    // half-built consist.
    if (!consist || !consist->send_layout(vfs, groups, train_list) ||
        !consist->enter(0, *trains[0], true, -1))
      std::abort();
  }
};

}  // namespace tarvelo::bench
