// What the client tells a stand-in server about our trains: where they are while they move and
// once when they stop, that they stand, and the cuts and couplings the train view made of them.
#include <gmock/gmock.h>

#include "client_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::HasSubstr;

// Our train 2 of five cars, driven here, standing on node 2.
struct OwnRig {
  explicit OwnRig(bool connected = true)
      : server(connected ? std::make_unique<StandInServer>() : nullptr), rig(snapshot(), server.get()) {
    out = rig.step_output();
    local = rig.client->own_trains().at(2).local_train;
  }
  static net::Snapshot snapshot() {
    net::Snapshot s;
    s.trains.push_back(demo_record(2, 4, 300.0, true));
    return s;
  }
  simulation::Train& train() { return *rig.demo.view->find_train(local); }
  void set_speed(float speed) { train().add_speed(speed - static_cast<float>(first_car_speed(train()))); }
  // Positions, standing reports, derailments and consist changes; the cars' looks go their own way.
  static bool reports_the_train(std::uint16_t tag) {
    return tag == net::tag::kTrainPos || tag == net::tag::kTrainStands || tag == net::tag::kDerail ||
           tag == net::tag::kUncouple || tag == net::tag::kCouple;
  }
  // Our train's packages of the frames for `seconds`.
  std::vector<net::Message> run(double seconds) {
    ::testing::internal::CaptureStdout();
    for (double t = 0; t < seconds - 1e-9; t += 0.05) rig.step(0.05);
    out += ::testing::internal::GetCapturedStdout();
    return packages();
  }
  // Our train's packages sent so far.
  std::vector<net::Message> packages() {
    std::vector<net::Message> ours;
    if (!server) return ours;
    for (net::Message& m : server->sent())
      if (reports_the_train(m.tag)) ours.push_back(std::move(m));
    return ours;
  }

  std::unique_ptr<StandInServer> server;  // none: no connection
  ClientRig rig;
  std::string out;
  std::uint64_t local = 0;
};

std::vector<std::uint16_t> tags(const std::vector<net::Message>& all) {
  std::vector<std::uint16_t> t;
  for (const net::Message& m : all) t.push_back(m.tag);
  return t;
}

net::TrainPositionMessage position_of(const net::Message& m) {
  EXPECT_EQ(m.tag, net::tag::kTrainPos);
  return net::decode_train_pos(net::view_of(m.body)).value_or(net::TrainPositionMessage{});
}

bool all_speeds_zero(const net::TrainPosition& p) {
  for (const net::CarPosition& car : p.cars)
    if (car.speed != 0 || car.motion != 0) return false;
  return p.speed == 0 && p.motion == 0;
}

TEST(NetOwnTrains, AStandingTrainReportsOnceThenNothingUntilItMovesAndEachStopOnce) {
  OwnRig own;
  std::vector<net::Message> first = own.packages();
  ASSERT_EQ(tags(first), (std::vector<std::uint16_t>{net::tag::kTrainPos, net::tag::kTrainStands}));
  const net::TrainPositionMessage standing = position_of(first[0]);
  EXPECT_EQ(standing.train, 2u);
  EXPECT_EQ(standing.position.cars.size(), 5u);
  EXPECT_TRUE(all_speeds_zero(standing.position));
  EXPECT_EQ(net::decode_train_stands(net::view_of(first[1].body)), std::optional<std::uint32_t>(2));
  EXPECT_TRUE(own.run(3.0).empty());

  // Moving: a position at once, then one every 1.5 s.
  own.set_speed(5.0f);
  const std::vector<net::Message> start = own.run(0.05);
  ASSERT_EQ(tags(start), std::vector<std::uint16_t>{net::tag::kTrainPos});
  EXPECT_NEAR(position_of(start[0]).position.speed, 5.0, 0.01);
  EXPECT_EQ(tags(own.run(1.2)), std::vector<std::uint16_t>{});
  EXPECT_EQ(tags(own.run(0.35)), std::vector<std::uint16_t>{net::tag::kTrainPos});
  EXPECT_EQ(tags(own.run(3.1)), (std::vector<std::uint16_t>{net::tag::kTrainPos, net::tag::kTrainPos}));

  // The first frame of the stop: one position with zero speeds and one standing report.
  own.set_speed(0.0f);
  const std::vector<net::Message> stop = own.run(2.0);
  ASSERT_EQ(tags(stop), (std::vector<std::uint16_t>{net::tag::kTrainPos, net::tag::kTrainStands}));
  EXPECT_TRUE(all_speeds_zero(position_of(stop[0]).position));
}

TEST(NetOwnTrains, NothingOfOurTrainsGoesOutWhileTheServerPauses) {
  OwnRig own;
  own.packages();
  own.server->send(net::tag::kPause, {1});
  own.rig.frames_until([&] { return own.rig.client->paused(); });
  ASSERT_TRUE(own.rig.client->paused());
  own.set_speed(3.0f);
  EXPECT_TRUE(own.run(3.0).empty());
  // Consist changes go on during a pause.
  own.set_speed(0.0f);
  ASSERT_EQ(own.rig.demo.view->uncouple(own.local, 3), "");
  EXPECT_EQ(tags(own.run(0.05)), std::vector<std::uint16_t>{net::tag::kUncouple});
  own.server->send(net::tag::kPause, {0});
  own.rig.frames_until([&] { return !own.rig.client->paused(); });
  own.set_speed(3.0f);
  const auto after = own.run(0.05);
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(position_of(after[0]).train, 2u);
}

TEST(NetOwnTrains, DerailedCarsGoOutWhenTheyGrowAndWithEachMovingPosition) {
  OwnRig own;
  own.packages();
  own.train().derail_car(1, nullptr);
  const std::vector<net::Message> first = own.run(0.05);
  ASSERT_EQ(tags(first), std::vector<std::uint16_t>{net::tag::kDerail});
  // The train id, five flags with car 1 off the rails, then one derailed_car record.
  const net::Bytes& body = first[0].body;
  ASSERT_GT(body.size(), 13u);
  EXPECT_EQ(net::Bytes(body.begin(), body.begin() + 13), (net::Bytes{2, 0, 0, 0, 5, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(count_of(own.out, "net: our train 2: 1 cars derailed, sent\n"), 1u);
  // Standing, with no more cars off: nothing again.
  EXPECT_TRUE(own.run(2.0).empty());
  own.train().derail_car(3, nullptr);
  EXPECT_EQ(tags(own.run(0.05)), std::vector<std::uint16_t>{net::tag::kDerail});
  EXPECT_THAT(own.out, HasSubstr("net: our train 2: 2 cars derailed, sent\n"));
  // Moving, each position takes the derailment along.
  own.set_speed(2.0f);
  EXPECT_EQ(tags(own.run(0.05)), (std::vector<std::uint16_t>{net::tag::kTrainPos, net::tag::kDerail}));
  EXPECT_EQ(tags(own.run(1.6)), (std::vector<std::uint16_t>{net::tag::kTrainPos, net::tag::kDerail}));
}

// The car menu's Couple: the part behind joins our train's rear.
void couple_behind(TrainView& view, std::uint64_t ours, std::uint64_t part) {
  simulation::Train* a = view.find_train(ours);
  simulation::Train* b = view.find_train(part);
  ASSERT_TRUE(a && b);
  ASSERT_TRUE(a->merge(*b, false, true, 0.0));
  ASSERT_LT(view.couple_units(a, b, false, false), view.units().size());
}

TEST(NetOwnTrains, CutPartsWaitUnderIdsFrom100000WhateverTheServerNamesThem) {
  OwnRig own;
  own.packages();
  TrainView& view = *own.rig.demo.train_view;
  ASSERT_EQ(view.uncouple(own.local, 3), "");
  // The cut, then both parts report themselves as standing trains, the part under its own id.
  std::vector<net::Message> cut = own.run(0.05);
  ASSERT_EQ(tags(cut),
            (std::vector<std::uint16_t>{net::tag::kUncouple, net::tag::kTrainPos, net::tag::kTrainStands,
                                        net::tag::kTrainPos, net::tag::kTrainStands}));
  EXPECT_EQ(position_of(cut[3]).train, 100000u);
  EXPECT_EQ(position_of(cut[3]).position.cars.size(), 2u);
  const auto uncouple = net::decode_uncouple(net::view_of(cut[0].body));
  ASSERT_TRUE(uncouple);
  EXPECT_EQ(uncouple->train, 2u);
  EXPECT_EQ(uncouple->car_index, 3u);
  EXPECT_EQ(uncouple->new_train, 100000u);
  EXPECT_FALSE(uncouple->front_leaves);
  EXPECT_THAT(own.out, HasSubstr("net: our train 2 cut before car 3: the part waits for its id (100000)\n"));
  const auto& trains = own.rig.client->own_trains();
  EXPECT_EQ(trains.at(2).record.cars.size(), 3u);
  EXPECT_EQ(trains.at(100000).record.cars.size(), 2u);
  const std::uint64_t part = trains.at(100000).local_train;
  EXPECT_TRUE(view.owns_network_train(part));

  EXPECT_THAT(own.rig.apply_output({net::tag::kTrainId, net::encode_train_id({100000, 3})}),
              HasSubstr("net: our train 100000 is train 3 on the server\n"));
  couple_behind(view, own.local, part);
  const std::vector<net::Message> joined = own.run(0.05);
  ASSERT_EQ(tags(joined).front(), net::tag::kCouple);
  const auto couple = net::decode_couple(net::view_of(joined[0].body));
  ASSERT_TRUE(couple);
  EXPECT_EQ(couple->train, 2u);
  EXPECT_EQ(couple->other, 3u);
  EXPECT_FALSE(couple->at_front);
  EXPECT_TRUE(couple->its_front);
  EXPECT_THAT(own.out, HasSubstr("net: our train 2 took train 3 in: 5 cars\n"));
  EXPECT_FALSE(trains.count(3));
  const std::vector<net::TrainCar> cars = trains.at(2).record.cars.to_vector();
  ASSERT_EQ(cars.size(), 5u);
  for (std::uint32_t i = 0; i < 5; ++i) EXPECT_EQ(cars[i].id, 200 + i);

  // The next part takes the next id, though the server named the last one 3.
  ASSERT_EQ(view.uncouple(own.local, 4), "");
  own.run(0.05);
  EXPECT_THAT(own.out, HasSubstr("net: our train 2 cut before car 4: the part waits for its id (100001)\n"));
}

TEST(NetOwnTrains, ACouplingWithATrainTheClientDoesNotKnowSendsNothing) {
  OwnRig own;
  own.packages();
  TrainView& view = *own.rig.demo.train_view;
  // A consist of the view's own, which the game does not hold, joined behind ours.
  const std::uint64_t stranger = own.rig.demo.place("Demo_Light", 250);
  ASSERT_NE(stranger, 0u);
  couple_behind(view, own.local, stranger);
  EXPECT_TRUE(own.run(0.05).empty());
  EXPECT_THAT(own.out, HasSubstr("net: our train 2 took in a train that is not in the game: not sent\n"));
  EXPECT_THAT(own.out, ::testing::Not(HasSubstr("took train")));
  EXPECT_EQ(own.rig.client->own_trains().at(2).record.cars.size(), 5u);
  EXPECT_TRUE(view.take_couplings().empty());
}

TEST(NetOwnTrains, WithoutAConnectionTheCutIsStillKeptUnderItsId) {
  OwnRig own(false);
  ASSERT_NE(own.local, 0u);
  ASSERT_EQ(own.rig.demo.view->uncouple(own.local, 2), "");
  own.set_speed(2.0f);
  own.run(0.1);
  EXPECT_THAT(own.out, HasSubstr("net: our train 2 cut before car 2: the part waits for its id (100000)\n"));
  EXPECT_EQ(own.rig.client->next_part_id(), 100001u);
  EXPECT_EQ(own.rig.client->own_trains().at(100000).record.cars.size(), 3u);
  // Nothing was marked as sent, so a connection would get the first reports.
  for (const auto& [id, train] : own.rig.client->own_trains()) EXPECT_FALSE(train.sent_once) << id;
}

}  // namespace
}  // namespace tarvelo::viewer::testing
