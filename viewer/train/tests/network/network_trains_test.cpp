// Other players' trains in the view: their cars as the server sets them, and trains the network
// takes away or removes.
#include <gmock/gmock.h>

#include "../train_view_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The ids come in the order of view.units, so an ElementsAre check on them proves both which
// trains are left and that their order has not changed.
std::vector<std::uint64_t> train_ids(const TrainModel& view) {
  std::vector<std::uint64_t> ids;
  for (const auto& unit : view.units) ids.push_back(unit.train->id());
  return ids;
}

// The player drives a light engine; a goods train of another player stands behind it.
struct TwoTrains {
  // The second train is placed as a local one and only then marked remote by hand. Without that
  // flag the calls that carry the server's word would pass it by, as they do the driven train.
  TwoTrains() {
    driven = demo.place("Demo_Light", 450, kRoleDriven);
    remote = demo.place("Demo_Goods", 200);
    demo.view->find_unit(remote)->remote = true;
  }
  // The tests keep ids and look units up again with find_unit, because removing a train changes
  // view.units and a reference held across that could dangle.
  DemoView demo;
  std::uint64_t driven = 0, remote = 0;
};

TEST(RemoteCars, OnlyRemoteCarsThatExistTakeTheServersWord) {
  TwoTrains t;
  TrainModel& view = *t.demo.view;
  // As an index, the car count is one past the last car, the smallest index that must be refused.
  const std::size_t cars = view.find_unit(t.remote)->cars.size();
  // Codes for the driven train and for a car beyond the remote one go nowhere.
  view.queue_remote_car_event(t.driven, 0, 8);
  view.queue_remote_car_event(t.remote, cars, 8);
  view.set_remote_car_light(t.remote, cars, 1, 1);
  view.set_remote_car_power(t.driven, 0, 3, false);
  // The codes alternate between 8 and 9, so no two neighbours are equal. The queue stops growing
  // at kNetEvents, so the last of the 97 is not in it.
  for (int i = 0; i < 97; ++i) view.queue_remote_car_event(t.remote, 0, 8 + (i & 1));
  // Switching light 3 on a car with no remote lights yet makes the list four long, with zeros for
  // lights 0 to 2.
  view.set_remote_car_light(t.remote, 1, 3, 1);
  view.set_remote_car_variables(t.remote, 1, {1, 2, 3, 4, 5, 6, 7, 8});
  view.set_remote_car_power(t.remote, 0, 1, false);
  view.set_remote_car_power(t.remote, 1, 2, false);

  const TrainModel::Unit& mine = *view.find_unit(t.driven);
  EXPECT_TRUE(mine.cars[0].pending_events.empty());
  EXPECT_EQ(mine.cars[0].remote_pantograph_bits, 0);
  const TrainModel::Unit& theirs = *view.find_unit(t.remote);
  // The 97th waits for the sounds to take the first 96.
  EXPECT_EQ(theirs.cars[0].pending_events.size(), kNetEvents);
  EXPECT_THAT(theirs.cars[1].remote_lights_on, ElementsAre(0, 0, 0, 1));
  EXPECT_TRUE(theirs.cars[1].sounds.has_remote_values);
  EXPECT_EQ(theirs.cars[1].sounds.remote_values[7], 8.0f);
  EXPECT_FALSE(theirs.cars[0].sounds.has_remote_values);
  // A stopped diesel engine is noted; a wagon only takes its pantograph bits.
  EXPECT_EQ(theirs.cars[0].remote_pantograph_bits, 1);
  EXPECT_EQ(theirs.cars[0].engine_stopped, 1);
  EXPECT_EQ(theirs.cars[1].remote_pantograph_bits, 2);
  EXPECT_EQ(theirs.cars[1].engine_stopped, 0);
  // The same bits with the last argument true clear the stopped mark, so the mark follows the
  // latest word and does not stick.
  view.set_remote_car_power(t.remote, 0, 1, true);
  EXPECT_EQ(view.find_unit(t.remote)->cars[0].engine_stopped, 0);
}

TEST(RemoteCars, SoundValuesWaitForTheCarsSourceAndOnlyLocalTrainsAreHeard) {
  TwoTrains t;
  TrainModel& view = *t.demo.view;
  // No sound update has run, so car 2 has no source to take the values and they are held in
  // pending_values.
  view.set_remote_car_sound_values(t.remote, 2, {4, 5, 6});
  EXPECT_THAT(view.find_unit(t.remote)->cars[2].sounds.pending_values, ElementsAre(4, 5, 6));
  // A remote train and an unknown id both give an empty list, while a local train gives one state
  // for each car, even a silent one.
  EXPECT_TRUE(view.collect_car_sound_states(t.remote).empty());
  EXPECT_TRUE(view.collect_car_sound_states(9999).empty());
  view.find_unit(t.driven)->cars[0].sounds.net_values[2] = 0.5f;
  const auto states = view.collect_car_sound_states(t.driven);
  ASSERT_EQ(states.size(), view.find_unit(t.driven)->cars.size());
  EXPECT_EQ(states[0].values[2], 0.5f);
  EXPECT_TRUE(states[0].streams.empty());  // no sound update has made a source yet
}

TEST(RemoteCars, OurCarsPowerStatesCarryEachLightAndItsDefinition) {
  TwoTrains t;
  TrainModel& view = *t.demo.view;
  TrainModel::Car& car = view.find_unit(t.driven)->cars[0];
  const formats::WagonDefinition* kept = car.definition;
  ASSERT_NE(kept, nullptr);
  // The car only points at its definition, so the test changes a copy of its own and leaves the
  // original as it was.
  formats::WagonDefinition lit = *kept;
  // There are two definitions for three switched lights: light 0 has a state to read, light 1 has
  // none and is off, and light 2 is on with no definition behind it.
  lit.lights.resize(2);
  lit.lights[0].type = 1;
  lit.lights[0].states.resize(1);
  lit.lights[0].states[0].radius = 2.5f;
  lit.lights[0].states[0].position = {0.5f, 3.0f, 6.0f};
  car.definition = &lit;
  // A third switched light without a definition of its own keeps zeros.
  car.lights_on = {1, 0, 1};
  const std::vector<CarPowerState> power = view.collect_pantograph_states(t.driven);
  // The pointer goes back before the first ASSERT that could leave the test early; otherwise the
  // car would still point at the local copy after it is destroyed. The collected states are
  // values, so they can be checked afterwards.
  car.definition = kept;
  ASSERT_FALSE(power.empty());
  ASSERT_EQ(power[0].lights.size(), 3u);
  EXPECT_TRUE(power[0].lights[0].on);
  EXPECT_EQ(power[0].lights[0].type, 1u);
  EXPECT_EQ(power[0].lights[0].value, 2.5f);
  EXPECT_EQ(power[0].lights[0].position[2], 6.0f);
  EXPECT_FALSE(power[0].lights[1].on);
  EXPECT_TRUE(power[0].lights[2].on);
  EXPECT_EQ(power[0].lights[2].value, 0.0f);
  EXPECT_TRUE(view.collect_pantograph_states(t.remote).empty());
}

TEST(RemoteCars, TheServiceKindGoesToTheFirstUnitOfTheTrain) {
  TwoTrains t;
  TrainModel& view = *t.demo.view;
  const auto it = view.set_service_kind(t.remote, 2);
  // The result is an iterator into view.units, so a caller must compare it with end() before using
  // it, as an unknown id gives end().
  ASSERT_NE(it, view.units.end());
  EXPECT_EQ(it->service_kind, std::optional<std::uint8_t>(2));
  EXPECT_EQ(view.set_service_kind(9999, 1), view.units.end());
}

TEST(NetworkTrains, TheServerCannotRemoveTheDrivenTrain) {
  TwoTrains t;
  TrainModel& view = *t.demo.view;
  view.network_game.set_for_tests({t.driven, t.remote}, {});
  // The view follows the train that is about to go, so the empty following.train() below shows
  // that the removal ended it.
  view.follow_train(t.remote);
  EXPECT_FALSE(view.remove_network_train(t.driven));
  EXPECT_FALSE(view.remove_network_train(9999));
  EXPECT_TRUE(view.remove_network_train(t.remote));
  EXPECT_THAT(train_ids(view), ElementsAre(t.driven));
  EXPECT_FALSE(view.following.train());
  EXPECT_EQ(view.network_game.own_trains(), std::set<std::uint64_t>{t.driven});
  EXPECT_EQ(view.find_train(t.remote), nullptr);
  EXPECT_TRUE(view.is_driven_train(t.driven));
}

TEST(NetworkTrains, ATakenDrivenTrainStandsRemoteAndTheSecondTakeIsRefused) {
  DemoView demo;
  TrainModel& view = *demo.view;
  const std::uint64_t driven = demo.place("Demo_Light", 450, kRoleDriven);
  const std::uint64_t ai = demo.place("Demo_Goods", 200);
  view.network_game.set_for_tests({driven, ai}, {driven});
  // These hold before the take; without them the later checks that the keyboard and cab are let go
  // could pass without anything having changed.
  ASSERT_TRUE(view.keyboard.handles());
  ASSERT_GE(view.cabs.driven_car(), 0);

  // Another train of ours taken away leaves the player's cab alone.
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(view.driven_train_taken(ai));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_TRUE(view.keyboard.handles());

  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(view.driven_train_taken(driven));
  // By now the train is already remote, so the second call returns false. Both calls run under one
  // capture, and the exact match below shows that the message was printed once.
  EXPECT_FALSE(view.driven_train_taken(driven));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "the driven train is another player's now: the player is out where he was\n");
  const TrainModel::Unit& unit = *view.find_unit(driven);
  EXPECT_TRUE(unit.remote);
  EXPECT_EQ(unit.role, kRoleStanding);
  EXPECT_TRUE(unit.train->asleep());
  for (std::size_t i = 0; i < unit.train->cars().size(); ++i)
    EXPECT_EQ(unit.train->state().controllers[i], nullptr);
  EXPECT_FALSE(view.keyboard.handles());
  EXPECT_EQ(view.cabs.driven_car(), -1);
  EXPECT_EQ(view.cabs.driven(), nullptr);
  EXPECT_EQ(view.cabs.driven_train_name(), "");
  EXPECT_FALSE(view.is_driven_train(driven));
  EXPECT_TRUE(view.network_game.own_trains().empty());
  EXPECT_FALSE(view.network_game.sends_sounds(driven));

  // Its cars now take the server's word; the player cannot drive it.
  view.set_remote_car_power(driven, 0, 1, true);
  // The same call on a train the player drives leaves the bits at 0, so a 1 here shows that the
  // train really counts as remote.
  EXPECT_EQ(view.find_unit(driven)->cars[0].remote_pantograph_bits, 1);
  ::testing::internal::CaptureStderr();
  view.drive_train(0);
  // There are only two trains, so index 7 names none and must print nothing. Index 0 is reported
  // as train 1, since the message counts from one.
  view.drive_train(7);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "drive train 1: another player drives this train\n");
}

TEST(NetworkTrains, AGoneDrivenTrainLeavesTheOthersInTheirOrderUndriven) {
  DemoView demo;
  TrainModel& view = *demo.view;
  // The driven train comes first, so its removal moves the others down: the second train goes from
  // index 1 to index 0.
  const std::uint64_t driven = demo.place("Demo_Light", 450, kRoleDriven);
  const std::uint64_t second = demo.place("Demo_Goods", 200);
  const std::uint64_t third = demo.place("Demo_Light", 100);
  view.follow_train(driven);
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(view.driven_train_gone(driven));
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              HasSubstr("the driven train is gone: the player is out where he was\n"));
  EXPECT_THAT(train_ids(view), ElementsAre(second, third));
  // player_unit() still returns a unit when nobody drives, so its role has to be checked and not
  // just its presence.
  EXPECT_EQ(view.player_unit().role, kRoleStanding);
  EXPECT_FALSE(view.following.train());
  EXPECT_FALSE(view.keyboard.handles());
  // A train further down goes as the player would remove it; an unknown one is refused.
  EXPECT_TRUE(view.driven_train_gone(third));
  EXPECT_FALSE(view.driven_train_gone(third));
  EXPECT_THAT(train_ids(view), ElementsAre(second));
  // Then he may take the one that is left.
  view.drive_train(0);
  // Index 0 now means the second train. Driving it works, so losing the first one has not locked
  // the player out.
  EXPECT_TRUE(view.is_driven_train(second));
}

}  // namespace
}  // namespace tarvelo::viewer::testing
