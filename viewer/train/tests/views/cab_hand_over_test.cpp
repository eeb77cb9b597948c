// Driving another engine of the train and the cab views handed between the driven slot, the
// second slot and the per-car cache, over a demo copy with a train of two engines and a wagon;
// trains handed back by the server, the DLL train taken back, the cars' sound changes and the
// body motion captured after a rebuild.
#include <gtest/gtest.h>

#include <filesystem>

#include "../train_view_fixture.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using testing::consist_text;
using testing::DemoView;

// Follows cab views as the player changes engines, then checks trains handed back and the sound
// and body values taken from their cars. A cab view sits in the driven slot, in the second slot or
// in the cache under its car's id, and comparing addresses shows that the same object moves
// between them. The cab tests use a train of engine, wagon and engine from a root copied once for
// the process, so they change definitions in the view and leave the files alone. The hand-over
// tests set a unit's flags by hand, with no server or loaded DLL behind them.
const fs::path& two_engines_root() {
  static const fs::path root = [] {
    const fs::path copy = testing::demo_root().copy("two-engines");
    test_support::write_file(copy / "TRAINS/CONSISTS/Two.con",
                             consist_text("Two", {{"DemoLoco", "DemoLoco", true, 1},
                                                  {"DemoBoxcar", "DemoBoxcar", false, 2},
                                                  {"DemoLoco", "DemoLoco", true, 3}}));
    return copy;
  }();
  return root;
}

struct TwoEngines : DemoView {
  TwoEngines() : DemoView(two_engines_root()) {
    // Messages are compared in English, which is language 1. The setting belongs to the process
    // and not to the view, so it stays after the test.
    set_language(1);
    train = place("Two", 300, kRoleDriven);
  }
  // The cache is keyed by this id and not by the car's place in the train.
  std::uint32_t id(std::size_t car) const { return view->player_unit().cars[car].id; }
  bool keyboard_drives(std::size_t car) const {
    const auto& controllers = view->player_unit().train->state().controllers;
    // The cast gives null for a car with another controller or with none, and both count as not
    // driven by the keyboard. The index is not checked, so it must be a car of the train.
    const auto* keyboard = dynamic_cast<const simulation::KeyboardController*>(controllers[car].get());
    return keyboard && keyboard->driven();
  }
  std::uint64_t train = 0;
};

TEST(DriveCar, AnotherEngineTakesTheDrivenCabAndTheHandlesStartShutOff) {
  TwoEngines t;
  TrainModel& view = *t.view;
  ASSERT_EQ(view.cabs.driven_car(), 0);
  ASSERT_TRUE(view.cabs.driven() && view.keyboard.handles());
  const CabView* first_cab = view.cabs.driven();
  // All four handles are moved off zero so that a reset shows: changing engines clears notch,
  // reverser and valve position but carries the independent value over.
  view.keyboard.handles_for_tests()->notch = 3;
  view.keyboard.handles_for_tests()->reverser = 1;
  view.keyboard.handles_for_tests()->valve_position = 4;
  view.keyboard.handles_for_tests()->independent = 2.5f;

  view.drive_car(2);
  EXPECT_EQ(view.cabs.driven_car(), 2);
  EXPECT_EQ(view.cabs.viewed_car(), 2);
  ASSERT_TRUE(view.cabs.driven());
  EXPECT_FALSE(view.cabs.second());
  // The former driven cab waits in the cache, under its car.
  ASSERT_TRUE(view.cabs.kept_cabs().count(t.id(0)));
  // The same address means the cab was moved into the cache and not built anew.
  EXPECT_EQ(view.cabs.kept(t.id(0)), first_cab);
  // Messages count cars from one, so index 2 is car 3.
  EXPECT_EQ(view.windows.message(), "the cab of car 3 is driven now");
  ASSERT_TRUE(view.keyboard.handles());
  EXPECT_EQ(view.keyboard.handles()->notch, 0u);
  EXPECT_EQ(view.keyboard.handles()->reverser, 0);
  EXPECT_EQ(view.keyboard.handles()->valve_position, 0);
  EXPECT_FLOAT_EQ(view.keyboard.handles()->independent, 2.5f);
  EXPECT_TRUE(t.keyboard_drives(2));
  EXPECT_FALSE(t.keyboard_drives(0));

  // Back again: the cached cab is the one that comes back.
  view.drive_car(0);
  EXPECT_EQ(view.cabs.driven_car(), 0);
  EXPECT_EQ(view.cabs.driven(), first_cab);
  // Driving the car takes its cab out of the cache, so a cab is never in a slot and in the cache
  // at once.
  EXPECT_FALSE(view.cabs.kept_cabs().count(t.id(0)));
  EXPECT_TRUE(view.cabs.kept_cabs().count(t.id(2)));
}

TEST(DriveCar, RefusesSilentlyWhatItCannotDrive) {
  TwoEngines t;
  TrainModel& view = *t.view;
  // A refused call must leave the handles object itself in place, so its address is compared at
  // the end. The message set next would likewise be overwritten by any report.
  const auto* handles = view.keyboard.handles();
  view.windows.show_message("before");
  for (const std::size_t car : {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{99}}) {
    view.drive_car(car);  // the driven car, a wagon, past the end
    EXPECT_EQ(view.cabs.driven_car(), 0) << car;
  }
  // Not while the train is not the driven one.
  view.player_unit().role = kRoleStanding;
  // Car 2 is an engine that could be driven, so the role alone causes this refusal.
  view.drive_car(2);
  EXPECT_EQ(view.cabs.driven_car(), 0);
  view.player_unit().role = kRoleDriven;
  // An engine whose cab cannot be made.
  for (auto& d : view.consists.definitions_for_tests())
    if (d.get() == view.player_unit().cars[2].definition) d->engine->cabin = "missing.s";
  // A cab kept for this car would be used as it is and the bad cabin name would never matter, so
  // it is dropped first.
  view.cabs.forget_kept(t.id(2));
  view.drive_car(2);
  EXPECT_EQ(view.cabs.driven_car(), 0);
  EXPECT_EQ(view.keyboard.handles(), handles);
  EXPECT_EQ(view.windows.message(), "before");
}

TEST(ViewCab, ACabWithoutItemsIsOnlyViewedAndTheDrivenOneSendsItBackToTheCache) {
  TwoEngines t;
  TrainModel& view = *t.view;
  // Taking gives null for a wagon and for an index past the end, and the failed view after it
  // leaves the viewed car at 0.
  EXPECT_FALSE(view.take_cab_view(1));  // a wagon
  EXPECT_FALSE(view.take_cab_view(3));
  EXPECT_FALSE(view.view_cab(1));
  EXPECT_EQ(view.viewed_cab_car(), 0);

  // A brake-van-like cab: the second engine's, emptied of controls and displays.
  std::unique_ptr<CabView> bare = view.take_cab_view(2);
  ASSERT_TRUE(bare);
  // With neither switches nor displays there is nothing to operate, so view_cab shows this cab
  // without making its car the driven one. The next test leaves the switches in and the driven car
  // changes.
  bare->interior.switches.clear();
  bare->interior.displays.clear();
  // The address is noted before the pointer is moved away, to recognise the cab later.
  const CabView* second = bare.get();
  view.replace_cab_view(2, std::move(bare));
  EXPECT_EQ(view.view_cab(2), second);
  EXPECT_EQ(view.cabs.viewed_car(), 2);
  EXPECT_EQ(view.cabs.driven_car(), 0);
  // The viewed cab now fills the second slot, so the cache must not list it as well.
  EXPECT_FALSE(view.cabs.kept_cabs().count(t.id(2)));
  EXPECT_EQ(view.view_cab(2), second);  // viewed already

  const CabView* driven = view.cabs.driven();
  // Viewing the driven car again empties the second slot, and the cab that was there goes back to
  // the cache under its own car.
  EXPECT_EQ(view.view_cab(0), driven);
  EXPECT_EQ(view.cabs.viewed_car(), 0);
  EXPECT_FALSE(view.cabs.second());
  EXPECT_EQ(view.cabs.kept(t.id(2)), second);
}

TEST(ViewCab, ACabWithControlsBecomesTheDrivenOne) {
  TwoEngines t;
  TrainModel& view = *t.view;
  CabView* cab = view.view_cab(2);
  ASSERT_TRUE(cab);
  // The switches are what set this case apart from the one before, so the test stops if the demo's
  // cab has none.
  ASSERT_FALSE(cab->interior.switches.empty());
  EXPECT_EQ(view.cabs.driven_car(), 2);
  EXPECT_EQ(view.cabs.driven(), cab);
  EXPECT_TRUE(view.cabs.kept_cabs().count(t.id(0)));
}

TEST(HandOver, AReturnedTrainStandsWithItsRemoteSoundsDroppedAndPrintsNothingWithoutKeptDlls) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  const std::uint64_t other = demo.place("Demo_Light", 500);
  TrainModel::Unit& unit = *view.unit_of(other);
  EXPECT_FALSE(view.resume_returned_train(other));  // not remote
  EXPECT_FALSE(view.resume_returned_train(424242));
  // Made by hand, the state of a train run from elsewhere: another role, and sound values still
  // waiting. Taking it back must clear all of it.
  unit.remote = true;
  unit.role = kRoleAi;
  unit.cars[0].sounds.pending_values = {1, 2};
  unit.cars[0].sounds.has_remote_values = true;
  // An empty set is enough for the train to be marked as in the DLL set, and with no kept DLLs
  // nothing is printed.
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(view.resume_returned_train(other));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  const TrainModel::Unit& back = *view.unit_of(other);
  EXPECT_FALSE(back.remote);
  EXPECT_TRUE(back.in_dll_set);
  EXPECT_EQ(back.role, kRoleStanding);
  EXPECT_TRUE(back.cars[0].sounds.pending_values.empty());
  EXPECT_FALSE(back.cars[0].sounds.has_remote_values);
  // The first call cleared the remote flag, so this one is refused like the call on a train that
  // was never remote.
  EXPECT_FALSE(view.resume_returned_train(other));  // once only
}

// Each step adds one more condition and the call still fails: a train, then a DLL set, then
// membership and a group. The last refusal must also leave the keyboard handles as they were.
TEST(HandOver, TheLeftTrainIsTakenBackOnlyWithADllSetThatDrivesItsCars) {
  DemoView demo;
  TrainModel& view = *demo.view;
  EXPECT_FALSE(view.resume_left_train_dlls());  // nothing at all
  demo.place("Demo_Goods", 300, kRoleDriven);
  EXPECT_FALSE(view.resume_left_train_dlls());  // no DLL set
  view.dlls.install_for_tests(std::make_unique<LegacyDlls>());
  EXPECT_FALSE(view.resume_left_train_dlls());  // the train is not in it
  view.player_unit().in_dll_set = true;
  view.player_unit().dll_group = 0;
  const auto* handles = view.keyboard.handles();
  EXPECT_FALSE(view.resume_left_train_dlls());  // no consist: no car runs a DLL
  EXPECT_EQ(view.keyboard.handles(), handles);
}

TEST(HandOver, SoundChangesAreTakenOncePerCarAndNeverForARemoteTrain) {
  DemoView demo;
  TrainModel& view = *demo.view;
  const std::uint64_t id = demo.place("Demo_Goods", 300, kRoleDriven);
  CarSounds& sounds = view.player_unit().cars[3].sounds;
  sounds.net_events = {8, 9};
  sounds.net_values = {1, 2, 3, 4, 5, 6, 7, 8};
  sounds.net_distance_travelled = 12.5f;
  std::vector<CarSoundChange> changes = view.take_car_sound_changes(id);
  // There is one entry for each of the five cars, including those without events, so an entry's
  // index is the car's index.
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_EQ(changes[3].events, (std::vector<std::uint32_t>{8, 9}));
  EXPECT_EQ(changes[3].values[7], 8.0f);
  EXPECT_EQ(changes[3].distance, 12.5f);
  EXPECT_TRUE(changes[0].events.empty());
  // Taking the changes empties the events, so a second call does not report them twice.
  changes = view.take_car_sound_changes(id);
  ASSERT_EQ(changes.size(), 5u);
  EXPECT_TRUE(changes[3].events.empty());
  EXPECT_EQ(changes[3].distance, 12.5f);  // the values stay
  view.player_unit().remote = true;
  sounds.net_events = {8};
  EXPECT_TRUE(view.take_car_sound_changes(id).empty());
  // For a remote train the call returns nothing and also leaves the waiting event where it is.
  EXPECT_EQ(sounds.net_events.size(), 1u);
  EXPECT_TRUE(view.take_car_sound_changes(424242).empty());
}

TEST(HandOver, CapturedCarStatesFollowTheTrainsCars) {
  DemoView demo;
  TrainModel& view = *demo.view;
  demo.place("Demo_Goods", 300, kRoleDriven);
  TrainModel::Unit& unit = view.player_unit();
  // Stale values of fewer cars, and a car whose body has moved since.
  unit.current_controls.assign(2, BodyState{9, 9, 9, 9, 9, 9});
  // cars() gives const access, so the cast is what lets the test move the train's own car without
  // running the simulation.
  auto& moved = const_cast<simulation::TrainCar&>(unit.train->cars()[4]);
  moved.body_offset[1] = 0.25f;
  moved.body_output[2] = -0.125f;
  unit.capture_car_states();
  ASSERT_EQ(unit.current_controls.size(), 5u);
  EXPECT_EQ(unit.current_controls[0].offset_x, 0.0f);
  EXPECT_EQ(unit.current_controls[1].yaw, 0.0f);
  // The second body_offset value becomes offset_y and the third body_output value becomes yaw.
  // Both numbers are exact in binary, so they can be compared for equality.
  EXPECT_EQ(unit.current_controls[4].offset_y, 0.25f);
  EXPECT_EQ(unit.current_controls[4].yaw, -0.125f);
}

}  // namespace
}  // namespace tarvelo::viewer
