// The legacy consist against the stand-in host, which records every request it is sent: set-up
// and its failures, the car states, entering with brake lists that fit and that do not, the frame
// request built from the world, layouts that keep, park and bring back units, and a failed layout.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tarvelo/core/vfs.h>
#include <tarvelo/dllhost/request_codec.h>
#include <tarvelo/formats/route/route_signal_database.h>
#include <tarvelo/formats/route/track_database.h>
#include <tarvelo/test_support/files.h>
#include <tarvelo/test_support/temp_dir.h>

#include "stand_in.h"
#include "tarvelo/trainplugin/legacy_world.h"
#include "tarvelo/trainplugin/settings/dll_settings.h"
#include "tarvelo/trainplugin/utf16_text.h"
#include "train_fixtures.h"

namespace tarvelo::trainplugin {
namespace {

using simulation::Train;
using Unit = LegacyConsist::UnitInfo;

struct Recorded {
  std::uint32_t code = 0;
  std::vector<std::uint8_t> payload;
};

// Runs the stand-in host with its requests recorded.
class Recorder {
 public:
  explicit Recorder(const std::string& mode = "normal") : stand_in_(mode), folder_("tarvelo-consist-record") {
    ::setenv("TARVELO_STAND_IN_RECORD", (folder_.path() / "requests").c_str(), 1);
  }
  ~Recorder() { ::unsetenv("TARVELO_STAND_IN_RECORD"); }

  std::vector<Recorded> requests(std::uint32_t code) const {
    const std::string bytes = test_support::read_file(folder_.path() / "requests");
    std::vector<Recorded> out;
    for (std::size_t at = 0; at + 8 <= bytes.size();) {
      Recorded r;
      std::uint32_t length = 0;
      std::memcpy(&r.code, bytes.data() + at, 4);
      std::memcpy(&length, bytes.data() + at + 4, 4);
      r.payload.assign(bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
      at += 8 + length;
      if (r.code == code) out.push_back(std::move(r));
    }
    return out;
  }
  template <class T>
  T last(std::uint32_t code, void (*read)(dllhost::Reader&, T&)) const {
    const auto all = requests(code);
    T value{};
    if (all.empty()) return value;
    dllhost::Reader r(all.back().payload.data(), static_cast<std::uint32_t>(all.back().payload.size()));
    read(r, value);
    EXPECT_FALSE(r.overflow());
    return value;
  }

 private:
  test::StandIn stand_in_;
  test_support::TempDir folder_;
};

// Settings as the content would give them: a DLL for every car whose wagon has an engine, a cab
// with one switch, one sound set for all, and an aux sound map of {0, -1, 2, 5}. Notes the ids
// of the units it reads.
struct SettingsStandIn {
  std::vector<std::uint32_t> read_ids;
  std::string message;

  LegacyConsist::SettingsReader function() {
    return [this](UnitDllSettings& s, const core::Vfs&, const std::filesystem::path&, const Unit& unit,
                  const std::optional<core::VirtualPath>&, SoundSetTable& sounds, std::string& log) {
      s = {};
      s.car_uid = unit.car_uid;
      s.car_id = unit.car_id;
      read_ids.push_back(unit.car_id);
      log += message;
      if (!unit.wagon || !unit.wagon->engine) return;
      s.engine_kind = 1;
      s.dll_path = u"/dlls/engine.dll";
      s.dll_found = true;
      s.interior.switches.resize(1);
      s.aux_index = {0, -1, 2, 5};
      if (!sounds.index.count("cab.sms")) {
        sounds.index["cab.sms"] = sounds.base + static_cast<std::int32_t>(sounds.sets.size());
        sounds.sets.push_back({{u"horn"}, {7}, {}});
      }
    };
  }
};

class LegacyConsistTest : public ::testing::Test {
 protected:
  LegacyConsistTest() {
    engine_ = simulation::testing::make_engine();
    engine_.engine->type = 0;  // electric
    wagon_ = simulation::testing::make_wagon();
  }

  std::unique_ptr<LegacyConsist> setup(std::vector<Unit> units, std::string* error = nullptr,
                                       const std::filesystem::path& host = test::kStandIn) {
    return LegacyConsist::setup(reader_.function(), vfs_, "/extract", std::move(units), "/dlls", error, host);
  }
  Unit engine(std::uint32_t id) { return {&engine_, {}, id + 100, id}; }
  Unit wagon(std::uint32_t id) { return {&wagon_, {}, id + 100, id}; }
  std::unique_ptr<Train> train(std::initializer_list<const formats::WagonDefinition*> cars) {
    return std::make_unique<Train>(simulation::testing::specs(cars), simulation::TrainSettings{});
  }

  core::Vfs vfs_;
  SettingsStandIn reader_;
  formats::WagonDefinition engine_;
  formats::WagonDefinition wagon_;
};

TEST_F(LegacyConsistTest, SetupFailuresGiveTheirReasonAndNoConsist) {
  struct Case {
    const char* what;
    std::vector<Unit> units;
    std::string message;
    std::filesystem::path host;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no DLL", {wagon(1)}, "", test::kStandIn, "no DLL in the consist"},
      {"no DLL, with messages",
       {wagon(1)},
       "DLL not found: x.dll (w)\n",
       test::kStandIn,
       "DLL not found: x.dll (w)\n"},
      {"a missing host", {engine(1)}, "", "/nowhere/host", "tarvelo-dllhost32.exe not found: /nowhere/host"},
  };
  for (const Case& c : cases) {
    reader_.message = c.message;
    std::string error;
    EXPECT_FALSE(setup(c.units, &error, c.host)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  EXPECT_TRUE(test::names_left().empty());
}

TEST_F(LegacyConsistTest, SetupLoadsEveryUnitAndAnswersForItsOneGroup) {
  Recorder recorder;
  std::string error;
  auto consist = setup({engine(1), wagon(2), engine(3)}, &error);
  ASSERT_TRUE(consist) << error;
  EXPECT_EQ(consist->group_offsets(), (std::vector<std::uint64_t>{0, 3}));
  EXPECT_EQ(consist->loaded_dlls().size(), 2u);
  const auto load = recorder.last(2, &dllhost::read_load_request);
  EXPECT_EQ(load.dll_folder, u"/dlls");
  ASSERT_EQ(load.units.size(), 3u);
  EXPECT_EQ(load.units[2].car_id, 3u);
  EXPECT_EQ(load.named_blocks.size(), 1u);  // one sound set for both engines

  EXPECT_TRUE(consist->unit_flag(0));
  EXPECT_FALSE(consist->unit_flag(1));
  EXPECT_FALSE(consist->group_flag(1, 0));  // there is no group 1
  EXPECT_NE(consist->unit_settings(0), nullptr);
  EXPECT_EQ(consist->unit_settings(1), nullptr);  // a cab without items
  EXPECT_EQ(consist->unit_output(0), nullptr);    // nothing received yet
  EXPECT_EQ(consist->cab_reading(0, 0), CabBrakeReading{});
  EXPECT_EQ(consist->entered_unit(), LegacyConsist::NO_UNIT);
  EXPECT_EQ(consist->host_status_text(), "");
  EXPECT_TRUE(consist->host_running());
}

TEST_F(LegacyConsistTest, CarStatesCarryTheCarsOfEachGroupsTrain) {
  auto consist = setup({engine(1), wagon(2)});
  ASSERT_TRUE(consist);
  auto first = train({&engine_, &wagon_, &wagon_});  // one car more than its group has units
  first->set_line_supply(0, 1500, 1500);
  const Train* trains[] = {first.get()};
  LegacyWorld world;
  world.supply_voltage = 25000;
  world.supply_frequency = 50;
  const auto states = consist->fill_car_states(trains, &world);
  ASSERT_EQ(states.size(), 2u);
  EXPECT_EQ(states[0].line_voltage, 1500.0f);
  EXPECT_EQ(states[0].line_frequency, 0.0f);
  EXPECT_EQ(states[0].mass, engine_.mass);
  EXPECT_EQ(states[0].brake_pipe, first->cars()[0].brake_pipe);
  EXPECT_EQ(states[1].line_voltage, 0.0f);  // not an engine

  // An electric engine without a line voltage: the world's supply, else none.
  first->set_line_supply(0, -1, 0);
  EXPECT_EQ(consist->fill_car_states(trains, &world)[0].line_voltage, 25000.0f);
  EXPECT_EQ(consist->fill_car_states(trains, &world)[0].line_frequency, 50.0f);
  EXPECT_EQ(consist->fill_car_states(trains, nullptr)[0].line_voltage, 0.0f);
  const Train* none[] = {nullptr};
  EXPECT_EQ(consist->fill_car_states(none, &world)[0], dllhost::CarState{});
}

TEST_F(LegacyConsistTest, EnterWritesTheDllsBrakeValuesBackOnlyWhenTheListFitsTheTrain) {
  Recorder recorder;
  auto consist = setup({engine(1), wagon(2)});
  ASSERT_TRUE(consist);
  // The stand-in gives each unit a brake state of the pipe and main reservoir it was sent.
  auto fits = train({&engine_, &wagon_});
  fits->apply_dll_brake_outputs(0, {4.5f, 1, 2, 3, 4, 8.5f});
  fits->apply_dll_brake_outputs(1, {4.4f, 1, 2, 3, 4, 0});
  ASSERT_TRUE(consist->enter(0, *fits, true, -1));
  const auto enter = recorder.last(3, &dllhost::read_enter_request);
  EXPECT_EQ(enter.unit, 0u);
  EXPECT_EQ(enter.value, -1);
  EXPECT_EQ(enter.cars[0].line_voltage, 3000.0f);  // a default world's supply
  EXPECT_EQ(enter.cars[0].brake_pipe, 0.0f);       // the cars were cleared before the request
  EXPECT_EQ(consist->entered_unit(), 0u);
  ASSERT_NE(consist->unit_output(0), nullptr);
  EXPECT_TRUE(consist->unit_output(0)->dll_ready);
  // The main reservoir came back as 0: the one from before stays.
  EXPECT_EQ(fits->cars()[0].main_reservoir, 8.5f);
  EXPECT_EQ(fits->cars()[0].brake_cylinder, 0.0f);
  consist->take_log();

  // Three cars for two brake states: every car keeps what it had.
  auto longer = train({&engine_, &wagon_, &wagon_});
  longer->apply_dll_brake_outputs(0, {4.5f, 1, 2, 3, 4, 8.5f});
  EXPECT_TRUE(consist->enter(0, *longer, false, -1));
  EXPECT_EQ(longer->cars()[0].brake_pipe, 4.5f);
  EXPECT_EQ(longer->cars()[0].brake_cylinder, 2.0f);
  EXPECT_EQ(longer->cars()[0].main_reservoir, 8.5f);
  EXPECT_EQ(consist->take_log(), "entered 0enter: 2 brake states for 3 cars\n");
  EXPECT_EQ(consist->take_log(), "");
}

TEST_F(LegacyConsistTest, SwitchesAndQueriesGoToTheHost) {
  auto consist = setup({engine(1)});
  ASSERT_TRUE(consist);
  auto t = train({&engine_});
  ASSERT_TRUE(consist->enter(0, *t, true, -1));
  EXPECT_TRUE(consist->can_switch(0, 0, 3));  // the stand-in accepts odd positions
  EXPECT_FALSE(consist->can_switch(0, 0, 2));
  // The stand-in has no controls: the moved byte comes back and no record is stored.
  EXPECT_TRUE(consist->switch_control(0, 4, 1, false));
  EXPECT_TRUE(consist->unit_output(0)->controls.empty());
}

TEST_F(LegacyConsistTest, TheFrameTakesTheWorldAndDescribesItemsAndSignalUnitsOnce) {
  Recorder recorder;
  auto consist = setup({engine(1), engine(2)});
  ASSERT_TRUE(consist);
  auto t = train({&engine_, &engine_});
  const Train* trains[] = {t.get()};

  formats::TrackDatabase tdb;
  tdb.items.resize(4);
  for (std::uint32_t i = 0; i < 4; ++i) tdb.items[i].id = i;
  std::vector<formats::SignalUnit> signal_units(3);
  signal_units[2].x = 10;
  signal_units[2].name = "Сигнал";
  LegacyWorld world;
  world.track_database = &tdb;
  world.signal_units = &signal_units;
  world.items_ahead = {{100, 0, 2, 0, 3}, {200, 0, 2, 0, 9}};  // item 9 is not in the database
  dllhost::SignalRecord to_unit{};
  to_unit.signal_unit = 2;
  dllhost::SignalRecord unknown{};
  unknown.signal_unit = 7;
  world.signals[1] = {to_unit, unknown};
  world.signals[3] = {to_unit};
  // Unit 1's aux sound map is {0, -1, 2, 5}: its own and its cab's sounds pass, aux 3 is the
  // host's aux library 5, aux 1 has none in the host, aux 9 lies beyond the map, unit 4 beyond
  // the units.
  const auto trigger = [](std::uint32_t unit, std::int16_t source) {
    dllhost::BlockUpdate r{};
    r.unit = unit;
    r.source = source;
    return r;
  };
  world.sound_triggers = {trigger(1, -1), trigger(1, -2), trigger(1, 3),
                          trigger(1, 1),  trigger(1, 9),  trigger(4, 0)};
  world.control_holder = 1;

  ASSERT_TRUE(consist->exchange(0.05, trains, world));
  auto frame = recorder.last(4, &dllhost::read_frame_request);
  EXPECT_EQ(frame.step, 0.05f);
  EXPECT_EQ(frame.world_value, 20.0f);
  EXPECT_EQ(frame.cars.size(), 2u);
  EXPECT_EQ(frame.control_holder, 1);
  ASSERT_EQ(frame.block_updates.size(), 3u);
  EXPECT_EQ(frame.block_updates[0].source, -1);
  EXPECT_EQ(frame.block_updates[1].source, -2);
  EXPECT_EQ(frame.block_updates[2].source, 5);
  ASSERT_EQ(frame.track_items.size(), 1u);
  EXPECT_EQ(frame.track_items[0].id, 3u);
  ASSERT_EQ(frame.signal_units.size(), 1u);
  EXPECT_EQ(frame.signal_units[0].index, 2u);
  EXPECT_EQ(frame.signal_units[0].x, -10.0f);
  EXPECT_EQ(frame.signal_units[0].name, utf8_to_utf16("Сигнал"));
  // The stand-in answers the control holder as its code-6 value and the items ahead as the tape's.
  EXPECT_EQ(consist->take_control_change(), (ControlChange{true, true, 2}));
  EXPECT_EQ(consist->take_control_change(), ControlChange{});

  ASSERT_TRUE(consist->exchange(0.05, trains, world));
  frame = recorder.last(4, &dllhost::read_frame_request);
  EXPECT_EQ(frame.items_ahead.size(), 2u);  // still listed
  EXPECT_TRUE(frame.track_items.empty());   // but described only once
  EXPECT_TRUE(frame.signal_units.empty());

  // Without a database or a table nothing is described.
  world.track_database = nullptr;
  world.signal_units = nullptr;
  world.items_ahead = {{100, 0, 2, 0, 1}};
  ASSERT_TRUE(consist->exchange(0.05, trains, world));
  frame = recorder.last(4, &dllhost::read_frame_request);
  EXPECT_TRUE(frame.track_items.empty());
}

TEST_F(LegacyConsistTest, AFailedFrameLeavesNoOutputsUntilTheNextSuccess) {
  Recorder recorder("status-1");
  auto consist = setup({engine(1)});
  ASSERT_TRUE(consist);
  auto t = train({&engine_});
  ASSERT_TRUE(consist->enter(0, *t, true, -1));
  ASSERT_NE(consist->unit_output(0), nullptr);
  const Train* trains[] = {t.get()};
  EXPECT_FALSE(consist->exchange(0.05, trains, LegacyWorld{}));
  EXPECT_EQ(consist->unit_output(0), nullptr);
  EXPECT_EQ(consist->host_status_text(), "host status -1");
  EXPECT_TRUE(consist->host_running());  // the host still answers
  ASSERT_TRUE(consist->enter(0, *t, true, -1));
  EXPECT_NE(consist->unit_output(0), nullptr);
}

TEST_F(LegacyConsistTest, LayoutsKeepParkAndBringBackUnitsByTheirIds) {
  Recorder recorder;
  auto consist = setup({engine(1), wagon(2), engine(3), wagon(0)});
  ASSERT_TRUE(consist);
  auto t = train({&engine_, &wagon_, &engine_, &wagon_});
  ASSERT_TRUE(consist->enter(0, *t, true, -1));
  reader_.read_ids.clear();
  const auto sources = [&] {
    std::vector<std::vector<std::int32_t>> out;
    for (const auto& train : recorder.last(8, &dllhost::read_layout_request).trains) {
      out.emplace_back();
      for (const auto& u : train.units) out.back().push_back(u.source);
    }
    return out;
  };

  // The same units in the same order: every one keeps its host unit, nothing is read or sent.
  const Train* one[] = {t.get()};
  ASSERT_TRUE(consist->send_layout(vfs_, {{engine(1), wagon(2), engine(3), wagon(0)}}, one));
  EXPECT_EQ(sources(), (std::vector<std::vector<std::int32_t>>{{0, 1, 2, -1}}));
  EXPECT_EQ(reader_.read_ids, (std::vector<std::uint32_t>{0}));  // id 0 is always new
  const auto same = recorder.last(8, &dllhost::read_layout_request);
  EXPECT_TRUE(same.named_blocks.empty());
  EXPECT_EQ(same.trains[0].kind, 1);
  EXPECT_EQ(same.trains[0].units[0].settings, (dllhost::UnitSettings{.car_uid = 101, .car_id = 1}));
  EXPECT_FALSE(same.moving);
  EXPECT_EQ(consist->entered_unit(), 0u);

  // Engine 1 leaves for a second train, engine 3 leaves the consist; a new engine 5 joins twice.
  reader_.read_ids.clear();
  consist->set_train_kinds({1});
  t->add_speed(2);
  ASSERT_TRUE(consist->send_layout(vfs_, {{wagon(2), engine(5), engine(5)}, {engine(1), wagon(0)}}, one));
  EXPECT_EQ(sources(), (std::vector<std::vector<std::int32_t>>{{1, -1, -1}, {0, -1}}));
  EXPECT_EQ(reader_.read_ids, (std::vector<std::uint32_t>{5, 5, 0}));
  const auto split = recorder.last(8, &dllhost::read_layout_request);
  EXPECT_EQ(split.trains[1].kind, 3);
  EXPECT_TRUE(split.moving);
  EXPECT_TRUE(split.named_blocks.empty());  // the sound set went with the load
  EXPECT_EQ(consist->group_offsets(), (std::vector<std::uint64_t>{0, 3, 5}));
  // The entered unit went to the second train: none now.
  EXPECT_EQ(consist->entered_unit(), LegacyConsist::NO_UNIT);
  EXPECT_TRUE(consist->group_flag(1, 0));
  EXPECT_EQ(consist->take_resumed_with_dll(), 0u);

  // Engine 3 comes back from the parked units with its cab and its DLL.
  consist->set_entered_unit(3);  // engine 1, in the second group
  ASSERT_TRUE(consist->send_layout(vfs_, {{engine(1), engine(3), wagon(2)}}, one));
  EXPECT_EQ(sources(), (std::vector<std::vector<std::int32_t>>{{3, -2, 0}}));
  EXPECT_EQ(consist->entered_unit(), 0u);  // now in the first group
  EXPECT_NE(consist->unit_settings(1), nullptr);
  EXPECT_EQ(consist->take_resumed_with_dll(), 1u);
  EXPECT_EQ(consist->take_resumed_with_dll(), 0u);
  EXPECT_NE(consist->unit_output(2), nullptr);
}

TEST_F(LegacyConsistTest, TheEnteredUnitFollowsTheUnitThatTookItOverWhenIdsRepeat) {
  auto consist = setup({engine(7), engine(7)});
  ASSERT_TRUE(consist);
  auto t = train({&engine_, &engine_});
  const Train* one[] = {t.get()};
  consist->set_entered_unit(0);
  // The first 7 takes over host unit 0; the second is the old unit 1.
  ASSERT_TRUE(consist->send_layout(vfs_, {{engine(7), engine(7)}}, one));
  EXPECT_EQ(consist->entered_unit(), 0u);
}

TEST_F(LegacyConsistTest, AFailedLayoutStopsTheConsist) {
  Recorder recorder("fail8");
  auto consist = setup({engine(1), engine(2)});
  ASSERT_TRUE(consist);
  auto t = train({&engine_, &engine_});
  ASSERT_TRUE(consist->enter(0, *t, true, -1));
  const Train* one[] = {t.get()};
  EXPECT_FALSE(consist->send_layout(vfs_, {{engine(2)}, {engine(1)}}, one));
  EXPECT_FALSE(consist->host_running());
  EXPECT_EQ(consist->host_status_text(), "layout change failed: host status -1");
  EXPECT_EQ(consist->unit_output(0), nullptr);
  EXPECT_EQ(consist->entered_unit(), 0u);
  // The new layout stands; no later request is sent.
  EXPECT_EQ(consist->group_offsets(), (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_FALSE(consist->exchange(0.05, one, LegacyWorld{}));
  EXPECT_FALSE(consist->can_switch(0, 0, 1));
  EXPECT_EQ(recorder.requests(4).size(), 0u);
  EXPECT_NE(consist->take_log().find("layout refused"), std::string::npos);
}

}  // namespace
}  // namespace tarvelo::trainplugin
