// What the client tells a stand-in server about the look of our trains: lights, car states and
// sounds as they change, the answer when the train's look is asked for, and the substation loads.
#include <gmock/gmock.h>

#include <cmath>
#include <limits>

#include "client_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

std::vector<net::Message> of_tag(const std::vector<net::Message>& all, std::uint16_t tag) {
  std::vector<net::Message> some;
  for (const net::Message& m : all)
    if (m.tag == tag) some.push_back(m);
  return some;
}

// Our train 2, an engine and a wagon, driven here and connected to a stand-in.
struct OurTrain {
  OurTrain() {
    net::Snapshot snapshot;
    snapshot.trains.push_back(demo_record(2, 1, 300.0, true));
    rig = std::make_unique<ClientRig>(std::move(snapshot), &server);
    rig->step_output();
    local = rig->client->own_trains().at(2).local_train;
    server.sent();  // the first frame's messages
  }
  TrainView::Car& car(std::size_t i) { return rig->demo.view->find_unit(local)->cars.at(i); }
  // Frames of 0.05 s for `seconds`, and what they sent.
  std::vector<net::Message> frames(double seconds) {
    ::testing::internal::CaptureStdout();
    for (double t = 0; t < seconds - 1e-9; t += 0.05) rig->step(0.05);
    printed += ::testing::internal::GetCapturedStdout();
    return server.sent();
  }
  std::vector<net::Message> asked_for_look() {
    rig->apply({net::tag::kStateRequest, net::encode_state_request(net::kTrainStateRequest, 2)});
    return server.sent();
  }

  StandInServer server;
  std::unique_ptr<ClientRig> rig;
  std::uint64_t local = 0;
  std::string printed;
};

std::vector<std::uint32_t> light_indices(const std::vector<net::Message>& sent, std::uint32_t car) {
  std::vector<std::uint32_t> indices;
  for (const net::Message& m : of_tag(sent, net::tag::kCarLight))
    if (const auto light = net::decode_car_light(net::view_of(m.body)); light && light->car == car)
      indices.push_back(light->light);
  return indices;
}

TEST(NetCarSends, LightsGoAsTheySwitchAndAskedForOnlyThoseThatAreOn) {
  OurTrain t;
  // Lights appear: the one that is on goes at once, the dark one is not told.
  t.car(0).lights_on = {1, 0};
  EXPECT_THAT(light_indices(t.frames(0.05), 0), ElementsAre(0u));
  EXPECT_TRUE(light_indices(t.frames(0.5), 0).empty());
  t.car(0).lights_on = {0, 1};
  const auto switched = of_tag(t.frames(0.05), net::tag::kCarLight);
  ASSERT_EQ(switched.size(), 2u);
  const auto off = net::decode_car_light(net::view_of(switched[0].body));
  ASSERT_TRUE(off);
  EXPECT_EQ(off->light, 0u);
  EXPECT_FALSE(off->on);

  // Asked for the look: the light that is on again, every car's state and sound state.
  const auto answer = t.asked_for_look();
  EXPECT_THAT(light_indices(answer, 0), ElementsAre(1u));
  EXPECT_EQ(of_tag(answer, net::tag::kCarState).size(), 2u);
  EXPECT_EQ(of_tag(answer, net::tag::kSoundState).size(), 2u);

  // A car with other lights than before: every one that is on, none that is off.
  t.car(1).lights_on = {1};
  t.frames(0.05);
  t.car(1).lights_on = {0, 1, 1};
  EXPECT_THAT(light_indices(t.frames(0.05), 1), ElementsAre(1u, 2u));
}

TEST(NetCarSends, CarStatesGoEveryQuarterSecondForTheCarsThatChanged) {
  OurTrain t;
  EXPECT_TRUE(of_tag(t.frames(0.5), net::tag::kCarState).empty());
  t.car(1).cold = !t.car(1).cold;
  auto sent = of_tag(t.frames(0.3), net::tag::kCarState);
  ASSERT_EQ(sent.size(), 1u);
  const auto state = net::decode_car_state(net::view_of(sent[0].body));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->train, 2u);
  EXPECT_EQ(state->car, 1u);
  EXPECT_EQ(state->running, !t.car(1).cold);

  // Both cars changed in one frame: both in the next round.
  t.car(0).cold = !t.car(0).cold;
  t.car(1).cold = !t.car(1).cold;
  EXPECT_EQ(of_tag(t.frames(0.3), net::tag::kCarState).size(), 2u);
  // A change right after a round waits for the next, a quarter second after the last.
  t.car(0).cold = !t.car(0).cold;
  for (int f = 0; f < 10 && of_tag(t.frames(0.05), net::tag::kCarState).empty(); ++f) {
  }
  t.car(0).cold = !t.car(0).cold;
  EXPECT_TRUE(of_tag(t.frames(0.2), net::tag::kCarState).empty());
  EXPECT_EQ(of_tag(t.frames(0.1), net::tag::kCarState).size(), 1u);
}

TEST(NetCarSends, TriggersGoAsTheyFireAndValuesWhenTheyChangeAndNaNOnlyOnce) {
  OurTrain t;
  t.frames(0.3);
  EXPECT_TRUE(of_tag(t.frames(1.0), net::tag::kSoundValues).empty());
  t.car(1).sounds.net_events = {7, 9};
  const auto fired = of_tag(t.frames(0.05), net::tag::kSoundTrigger);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[1].body, net::encode_sound_trigger(2, 1, net::kCarSoundKind, 9));
  EXPECT_TRUE(of_tag(t.frames(0.3), net::tag::kSoundTrigger).empty());

  t.car(0).sounds.net_values[3] = std::numeric_limits<float>::quiet_NaN();
  auto values = of_tag(t.frames(0.25), net::tag::kSoundValues);
  ASSERT_EQ(values.size(), 1u);
  const auto first = net::decode_sound_values(net::view_of(values[0].body));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->car, 0u);
  EXPECT_TRUE(std::isnan(first->values[3]));
  EXPECT_EQ(first->values[9], 1.0f);
  // A value that stays NaN is no change, round after round.
  EXPECT_TRUE(of_tag(t.frames(1.0), net::tag::kSoundValues).empty());
  t.car(0).sounds.net_values[3] = 0.5f;
  t.car(0).sounds.net_distance_travelled = 12.0f;
  values = of_tag(t.frames(0.25), net::tag::kSoundValues);
  ASSERT_EQ(values.size(), 1u);
  const auto second = net::decode_sound_values(net::view_of(values[0].body));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->values[3], 0.5f);
  EXPECT_EQ(second->values[8], 12.0f);
}

TEST(NetCarSends, ATrainAnswersForItsLookAtMostEveryTwoSecondsAndOnceForARequestMeanwhile) {
  OurTrain t;
  EXPECT_EQ(of_tag(t.asked_for_look(), net::tag::kSoundState).size(), 2u);
  // A flood of requests right after: held, then answered once.
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(t.asked_for_look().empty());
  EXPECT_TRUE(of_tag(t.frames(1.5), net::tag::kSoundState).empty());
  const auto late = t.frames(0.6);
  EXPECT_EQ(of_tag(late, net::tag::kSoundState).size(), 2u);
  EXPECT_EQ(of_tag(late, net::tag::kCarState).size(), 2u);
  EXPECT_TRUE(of_tag(t.frames(3.0), net::tag::kSoundState).empty());
  // Asked again after the gap: at once.
  EXPECT_EQ(of_tag(t.asked_for_look(), net::tag::kSoundState).size(), 2u);
  // A train that is not ours is not answered for, now or later.
  t.rig->apply({net::tag::kStateRequest, net::encode_state_request(net::kTrainStateRequest, 9)});
  EXPECT_TRUE(of_tag(t.frames(2.5), net::tag::kSoundState).empty());
}

TEST(NetCarSends, SubstationLoadsGoInTheirOrderOnceAndAreDroppedWhilePaused) {
  OurTrain t;
  simulation::Electrification& power = *t.rig->demo.view->electrification;
  power.power_log = {{7, 1, 2.0e6, 2.0}, {3, 0, 5.0e5, 2.5}};
  const auto sent = of_tag(t.frames(0.05), net::tag::kSubstationLoad);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, net::encode_substation_load(7, 1, 2.0e6f, 2.0f));
  EXPECT_EQ(sent[1].body, net::encode_substation_load(3, 0, 5.0e5f, 2.5f));
  EXPECT_TRUE(power.power_log.empty());
  EXPECT_TRUE(of_tag(t.frames(0.3), net::tag::kSubstationLoad).empty());

  t.server.send(net::tag::kPause, {1});
  t.rig->frames_until([&] { return t.rig->client->paused(); });
  ASSERT_TRUE(t.rig->client->paused());
  power.power_log = {{7, 1, 1.0e6, 2.0}};
  t.car(1).sounds.net_events = {4};
  EXPECT_TRUE(of_tag(t.frames(0.5), net::tag::kSubstationLoad).empty());
  EXPECT_TRUE(power.power_log.empty());
  // Triggers wait for the pause to end.
  EXPECT_THAT(t.car(1).sounds.net_events, ElementsAre(4));
}

TEST(NetCarSends, WithoutAConnectionNothingIsSentOrCountedAsSent) {
  net::Snapshot snapshot;
  snapshot.trains.push_back(demo_record(2, 1, 300.0, true));
  ClientRig rig(std::move(snapshot));
  rig.step_output();
  const std::uint64_t local = rig.client->own_trains().at(2).local_train;
  ASSERT_NE(local, 0u);
  TrainView::Unit& unit = *rig.demo.view->find_unit(local);
  unit.cars[0].lights_on = {1};
  unit.cars[0].sounds.net_values[0] = std::numeric_limits<float>::quiet_NaN();
  rig.demo.view->electrification->power_log = {{7, 1, 2.0e6, 2.0}};
  std::string out;
  for (int i = 0; i < 10; ++i) out += rig.step_output(0.1);
  out += rig.apply_output({net::tag::kStateRequest, net::encode_state_request(net::kTrainStateRequest, 2)});
  EXPECT_THAT(out, ::testing::Not(HasSubstr("pantographs")));
  const NetClient::OwnTrain& own = rig.client->own_trains().at(2);
  EXPECT_TRUE(own.last_lights.empty());
  EXPECT_TRUE(own.last_car_states.empty());
  EXPECT_TRUE(own.last_sound_values.empty());
  EXPECT_TRUE(rig.demo.view->electrification->power_log.empty());
}

}  // namespace
}  // namespace tarvelo::viewer::testing
