// The route scene's activity world over a fake train view and a real signal system: what it
// does itself (signals near a place, the wait limit, the drained lists) and what it hands on.

#include <gtest/gtest.h>

#include <cmath>

#include "fake_scene_trains.h"
#include "signal_fixtures.h"
#include "tarvelo/viewer/scenes/scene/scene_activity_world.h"

namespace tarvelo::viewer {
namespace {

using FakeTrains = testing::FakeSceneTrains;

// The service sits in the low 32 bits and the train number above them: 2 * 4294967296 + 7 =
// 8589934599, the id that the call log below prints. The cast comes before the shift because
// shifting a 32-bit int by 32 places is undefined.
constexpr ActivityTrainId train7 = (ActivityTrainId(2) << 32) | 7;  // train 2 of service 7

// The fake appends one text line per call to a single stream, so comparing the whole stream checks
// the arguments, the order of the calls and that nothing extra was called. The world gets no
// signal system, which none of these calls needs.
TEST(SceneActivityWorld, TheRestGoesToTheTrainViewUnchanged) {
  FakeTrains trains;
  SceneActivityWorld world(trains, nullptr);
  EXPECT_TRUE(world.train_at_location(train7, {3, -4, 10.5, 1.0, -7.25}, 12.5, "wagon_front"));
  // The 2.5 is the fake's canned answer; getting it back shows that the world passes the result on
  // without converting it.
  const ActivityCarValue value = world.car_value({train7, -1, true}, "wagon", "velocity", 1, 0);
  EXPECT_TRUE(value.valid);
  EXPECT_EQ(value.value, 2.5);
  world.reassign_train(train7, 9);
  world.send_sound_trigger(-1, 14, {train7, 3, false});
  formats::ActivityWagonGroup group;
  group.first = 2;
  group.last = 5;
  world.apply_car_range(train7, group);
  world.set_block_point(7, -1, true, 150.0);
  world.set_train_parameters(train7, 20.0f, -1.0f, 0.5f);
  EXPECT_EQ(trains.calls.str(),
            "scope 8589934599 3 -4 10.5 1 -7.25 12.5 wagon_front\n"
            "value 8589934599 -1 1 wagon velocity 1 0\n"
            "path 8589934599 9\n"
            "trigger -1 3 8589934599 14\n"
            "wagons 8589934599 2 5\n"
            "block 7 -1 1 150\n"
            "parameters 8589934599 20 -1 0.5\n");
}

// Taking a list also empties the one held by the train view, so each coupling and each started
// train is handed out a single time. A caller that drops the result has lost those events.
TEST(SceneActivityWorld, ListsAreTakenOnce) {
  FakeTrains trains;
  trains.couplings = {{train7, 9}, {9, 11}};
  trains.started = {4, 5};
  SceneActivityWorld world(trains, nullptr);
  EXPECT_EQ(world.take_train_events(), (std::vector<TrainCoupling>{{train7, 9}, {9, 11}}));
  EXPECT_TRUE(world.take_train_events().empty());
  EXPECT_TRUE(trains.couplings.empty());
  EXPECT_EQ(world.take_started_traffic(), (std::vector<ActivityTrainId>{4, 5}));
  EXPECT_TRUE(world.take_started_traffic().empty());
}

// Four things must hold together: a unit carries the asked id, that unit is the player's, its id
// is set at all, and the engineer's value is 1 or 2. Each step below breaks one of them.
TEST(SceneActivityWorld, ThePlayerDrivesOnlyFromACab) {
  FakeTrains trains;
  SceneActivityWorld world(trains, nullptr);
  EXPECT_FALSE(world.player_drives(train7));  // no units
  trains.unit_list = {{0, train7, false}, {1, 9, true}};
  struct Case {
    std::uint8_t engineer;
    bool drives;
  };
  for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}, Case{3, false}}) {
    trains.engineer = c.engineer;
    EXPECT_EQ(world.player_drives(train7), c.drives) << int(c.engineer);
  }
  // The loop left the engineer at 3, which by itself answers false. Back at 1, the refusals that
  // follow can come from the units alone.
  trains.engineer = 1;
  EXPECT_FALSE(world.player_drives(9));  // an AI train's id
  trains.unit_list[0].activity_train.reset();
  EXPECT_FALSE(world.player_drives(train7));
  trains.unit_list[0] = {1, train7, true};  // not the player's
  EXPECT_FALSE(world.player_drives(train7));
}

// Two units share the id of train7 and differ in having a driver, and the third has a driver but
// another id. A limit must match on both counts, so 90 s reaches the first unit and the others
// stay at infinity, which stands for no limit.
TEST(SceneActivityWorld, WaitingSetsTheLimitOfTrafficDriversOnly) {
  FakeTrains trains;
  trains.unit_list = {{1, train7, true}, {2, train7, false}, {1, 9, true}};
  SceneActivityWorld world(trains, nullptr);
  world.set_train_time_limit(train7, 90.0);
  EXPECT_EQ(trains.unit_list[0].time_limit, 90.0);
  EXPECT_TRUE(std::isinf(trains.unit_list[1].time_limit));  // standing, no driver
  EXPECT_TRUE(std::isinf(trains.unit_list[2].time_limit));
  trains.unit_list[2].time_limit = 5.0;
  for (const double none : {0.0, -3.0}) {
    // Written anew on each pass, so that the infinity found afterwards comes from this call and
    // not from the pass before. Zero and negative limits both lift the limit.
    trains.unit_list[0].time_limit = 1.0;
    world.set_train_time_limit(train7, none);
    EXPECT_TRUE(std::isinf(trains.unit_list[0].time_limit)) << none;
  }
  // The finite 5 set above would have turned to infinity if lifting the limit touched other
  // trains.
  EXPECT_EQ(trains.unit_list[2].time_limit, 5.0);
}

TEST(SceneActivityWorld, TheNearestSignalObjectWithinTenMetresIsSetOrReleased) {
  testing::SignalLine line;
  // The first two objects 10 m apart; the place lies 4 m from the first and 6 m from the second.
  std::vector<formats::WorldObjectPlacement> placements = line.placements;
  placements[0].x = 200.0;
  placements[1].x = 210.0;
  simulation::SignalSystem signals(*line.network, line.config, line.scripts, placements);
  FakeTrains trains;
  SceneActivityWorld world(trains, &signals);
  SignalOverrideRequest stop;
  stop.hold = true;
  stop.aspect_given = true;
  // One head per signal object is enough to tell which object was reached; its forced state is
  // null while nothing holds it.
  const std::uint32_t first = signals.signals[0].heads.at(0), second = signals.signals[1].heads.at(0);

  EXPECT_TRUE(world.set_signal_near({0, 0, 204.0, 0.0, 0.0}, stop));
  EXPECT_NE(signals.forced_state(first), nullptr);
  EXPECT_EQ(signals.forced_state(second), nullptr);
  // Exactly 10 m from the first: nothing is near.
  EXPECT_FALSE(world.set_signal_near({0, 0, 190.0, 0.0, 0.0}, SignalOverrideRequest{}));
  // The refused release left the earlier hold in place, so a miss changes nothing.
  EXPECT_NE(signals.forced_state(first), nullptr);
  // A default request, with neither a hold nor an aspect, releases what the earlier request set.
  EXPECT_TRUE(world.set_signal_near({0, 0, 204.0, 0.0, 0.0}, SignalOverrideRequest{}));
  EXPECT_EQ(signals.forced_state(first), nullptr);

  // With no signal system the answer is false, the same as when no signal is near.
  SceneActivityWorld loading(trains, nullptr);
  EXPECT_FALSE(loading.set_signal_near({0, 0, 204.0, 0.0, 0.0}, stop));
}

}  // namespace
}  // namespace tarvelo::viewer
