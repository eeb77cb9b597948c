// The game between players over a fake transport on a small made network: their messages, the
// relays and the near relay, junction requests, cuts and couplings.

#include "game_play_fixture.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/world_messages.h"

namespace tarvelo::server {
namespace {

using testing::camera;
using testing::GameFixture;
using testing::u32s;

// Plays one game server by hand: on_message stands for bytes from a connection, on_disconnect for
// its close and update for the clock. Each test then looks at what went out to the connections, at
// the server's own trains, junctions and requests, or at its log. Connection 1 is alice and 2 is
// bob; in ConsoleRequests 3 is a console that gives orders through the same on_message. Sent
// packages pile up and take_log hands out each line once, so a test empties them before the step
// that it measures.
class Play : public GameFixture {};

TEST_F(Play, TrainPosOfTheDriverIsRelayedUnchangedAndMovesTheTrain) {
  const std::uint32_t id = add_train(alice_, 5, 500);
  join_both();
  // The report starts from the position that the server holds, so its car list fits the train;
  // with another number of cars it would be dropped.
  net::TrainPosition p = *entry(id).record.position;
  p.offset += 20;
  p.speed = 4;
  const net::Bytes body = net::encode_train_pos(id, p);
  game_.on_message(1, 0x4603, body);
  ASSERT_EQ(packages(2, 0x4603).size(), 1u);
  EXPECT_EQ(packages(2, 0x4603)[0], make_package(0x4603, body));
  EXPECT_TRUE(packages(1, 0x4603).empty());
  // Relaying is half of it: the front stood at 500 m and the report adds 20, so the simulated
  // train has to follow to 520 m, and the record has to stop counting it as standing.
  EXPECT_NEAR(entry(id).train->front()->offset, 520, 0.01);
  EXPECT_FLOAT_EQ(entry(id).train->cars().front().speed, 4);
  EXPECT_EQ(entry(id).record.state, 2);
  EXPECT_FALSE(entry(id).record.stands);

  // Another player's report, then the driver's reports that are dropped.
  clear();
  game_.on_message(2, 0x4603, body);
  EXPECT_TRUE(packages(1, 0x4603).empty());
  EXPECT_TRUE(packages(2, 0x4603).empty());
  const struct {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*spoil)(net::TrainPosition&);
  } dropped[] = {
      {"a car missing", [](net::TrainPosition& q) { q.cars.pop_back(); }},
      {"a speed that is no number", [](net::TrainPosition& q) { q.speed = std::nanf(""); }},
      {"an endless offset", [](net::TrainPosition& q) { q.offset = INFINITY; }},
      {"a motion that is no number", [](net::TrainPosition& q) { q.motion = std::nanf(""); }},
      {"an endless motion", [](net::TrainPosition& q) { q.motion = -INFINITY; }},
  };
  for (const auto& c : dropped) {
    net::TrainPosition spoilt = p;
    // Each case spoils a report that is otherwise good and 30 m further on. If the server took any
    // of it, the front would be at 550 m instead of 520, so the checks below tell a drop from a
    // report taken in part.
    spoilt.offset += 30;
    c.spoil(spoilt);
    game_.on_message(1, 0x4603, net::encode_train_pos(id, spoilt));
    EXPECT_TRUE(packages(2, 0x4603).empty()) << c.name;
    EXPECT_FLOAT_EQ(entry(id).record.position->speed, 4) << c.name;
    EXPECT_EQ(entry(id).record.position->offset, p.offset) << c.name;
    EXPECT_NEAR(entry(id).train->front()->offset, 520, 0.01) << c.name;
  }
}

TEST_F(Play, AFlooderLeavesLikeAnyOtherAndItsMovingTrainStands) {
  const std::uint32_t id = add_train(alice_, 2, 500);
  join_both();
  net::TrainPosition p = *entry(id).record.position;
  p.speed = 4;
  game_.on_message(1, 0x4603, net::encode_train_pos(id, p));
  ASSERT_FALSE(entry(id).record.stands);
  // The limit is 5000 messages in a window, so 5001 pass it whatever else alice sent before. The
  // code reply has to be the last thing she gets.
  for (int i = 0; i < 5001; ++i) game_.on_message(1, 0x4623, u32s({77}));
  EXPECT_EQ(transport_.sent[1].back(), make_code_reply(kFlooding));
  // The rest of the batch is neither handled nor counted as another flood.
  clear();
  p.offset += 20;
  // This report would be good from a player still in the game: it fits the train and moves it. Bob
  // getting nothing shows that it was thrown away unread, although the connection has not closed
  // yet.
  game_.on_message(1, 0x4603, net::encode_train_pos(id, p));
  game_.on_message(1, 0x4623, u32s({77}));
  EXPECT_TRUE(transport_.sent[1].empty());
  EXPECT_TRUE(transport_.sent[2].empty());
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{"user alice flooded: dropped"});

  // The train is stopped here, at the close, and not when the flood is noticed. Bob is told with
  // 0x4606, because no further report will come from the driver to show him the train at rest.
  game_.on_disconnect(1);
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{"user alice left"});
  EXPECT_TRUE(entry(id).record.stands);
  EXPECT_EQ(entry(id).record.position->speed, 0);
  EXPECT_EQ(packages(2, 0x4606), std::vector<net::Bytes>{make_package(0x4606, u32s({id}))});
  EXPECT_TRUE(transport_.sent[1].empty());
}

TEST_F(Play, ASlowReportLeavesAStandingTrainStandingAndStandsStopIt) {
  const std::uint32_t id = add_train(alice_, 2, 300);
  join_both();
  net::TrainPosition p = *entry(id).record.position;
  // Standing is judged by the size of the speed, with a limit between 0.005 and 0.02 m/s. This
  // report leaves the train standing but still renews its position time, while -0.02 further down
  // sets it moving, so the sign must not matter.
  p.speed = 0.005f;
  game_.update(3);
  game_.on_message(1, 0x4603, net::encode_train_pos(id, p));
  EXPECT_TRUE(entry(id).record.stands);
  EXPECT_DOUBLE_EQ(entry(id).position_time, 3);
  p.speed = -0.02f;
  game_.on_message(1, 0x4603, net::encode_train_pos(id, p));
  EXPECT_FALSE(entry(id).record.stands);
  // A moving train has -1 here; once it stands, the field holds the time at which it stopped, 3 in
  // this test.
  EXPECT_DOUBLE_EQ(entry(id).standing_since, -1);

  clear();
  game_.on_message(2, 0x4606, net::encode_train_stands(id));  // not bob's train
  EXPECT_TRUE(transport_.sent[1].empty());
  // A stand from the driver changes the record, the simulated train and the standing time
  // together. Bob gets the stand first and a position after it.
  game_.on_message(1, 0x4606, net::encode_train_stands(id));
  EXPECT_TRUE(entry(id).record.stands);
  EXPECT_EQ(entry(id).record.position->speed, 0);
  EXPECT_DOUBLE_EQ(entry(id).standing_since, 3);
  EXPECT_FLOAT_EQ(entry(id).train->cars().front().speed, 0);
  const auto to_bob = tags(2);
  EXPECT_EQ(to_bob, (std::vector<std::uint16_t>{0x4606, 0x4603}));
}

TEST_F(Play, JunctionRequestsThrowForEverybodyAndRefusalsAnswerTheSenderAlone) {
  join_both();
  // Wire node 2 is junction 3 of the track database.
  game_.on_message(1, 0x4642, u32s({2, 1}));
  EXPECT_EQ(network_->junction(3)->branch, 1u);
  EXPECT_EQ(packages(1, 0x460A), std::vector<net::Bytes>{make_junction(2, 1, false)});
  EXPECT_EQ(packages(2, 0x460A), std::vector<net::Bytes>{make_junction(2, 1, false)});

  clear();
  state().locked_junctions.insert(3);
  // The refusal carries branch 1, where the junction still lies, and not the 0 that was asked for,
  // so the sender can put its own picture right. Its last value is true, unlike that of a throw.
  game_.on_message(1, 0x460A, u32s({2, 0}));
  EXPECT_EQ(network_->junction(3)->branch, 1u);
  EXPECT_EQ(packages(1, 0x460A), std::vector<net::Bytes>{make_junction(2, 1, true)});
  EXPECT_TRUE(transport_.sent[2].empty());
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{"junction 3 refused to alice (locked)"});
  state().locked_junctions.clear();

  // Held by a route: only the branch that it lies at passes.
  state().routes[7].junctions.push_back({3, 100});
  game_.on_message(1, 0x460A, u32s({2, 0}));
  // Asking for the branch it already lies at is no change to the route, so this request adds no
  // line to the log; the single line below belongs to the request before it.
  game_.on_message(1, 0x460A, u32s({2, 1}));
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{"junction 3 refused to alice (on train 7's route)"});
  state().routes.clear();
  network_->junction(3)->occupied = true;
  game_.on_message(1, 0x460A, u32s({2, 0}));
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{"junction 3 refused to alice (occupied)"});
  network_->junction(3)->occupied = false;

  // No junction, a branch beyond its branches, a short body: no answer at all.
  clear();
  game_.on_message(1, 0x460A, u32s({1, 0}));
  // The junction has branches 0 and 1, which makes 2 the first number out of range. In the request
  // before it, wire node 1 is database node 2, which is no junction.
  game_.on_message(1, 0x460A, u32s({2, 2}));
  game_.on_message(1, 0x460A, u32s({2}));
  EXPECT_TRUE(transport_.sent[1].empty());
}

TEST_F(Play, AJunctionsListHandlesItsJunctionsInOrderAndSkipsTheRest) {
  const std::uint32_t id = add_train(alice_, 2, 300);
  join_both();
  net::Writer w;
  w.package(0x460A, u32s({2, 1}));
  // A good report from the train's own driver, so only its place inside the list can be the reason
  // that it is skipped. The junction after it must still be handled.
  w.package(0x4603, net::encode_train_pos(id, *entry(id).record.position));
  w.package(0x460A, u32s({2, 0}));
  // Four bytes cannot hold a package header, which takes six, so reading has to end here without
  // losing the junctions already handled.
  w.u32(0);  // left over
  game_.on_message(1, 0x4609, w.data());
  EXPECT_EQ(packages(2, 0x460A),
            (std::vector<net::Bytes>{make_junction(2, 1, false), make_junction(2, 0, false)}));
  EXPECT_TRUE(packages(2, 0x4603).empty());
}

TEST_F(Play, PlayerPosIsStoredAndSentOnWithTheNickname) {
  join_both();
  net::Bytes body(60);
  // Every byte gets a different value, so a copy that is shifted by even one place fails the
  // comparison below.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<std::uint8_t>(i + 1);
  // 44 bytes are the least that is taken: 43 are dropped, and of the 60 sent next the last 16 are
  // ignored.
  game_.on_message(1, 0x462D, net::ByteView(body).first(43));
  EXPECT_TRUE(transport_.sent[2].empty());
  game_.on_message(1, 0x462D, body);
  const auto sent = packages(2, 0x462D);
  ASSERT_EQ(sent.size(), 1u);
  // Six bytes of header, then 4 for the sender's id, 40 copied from the body and 42 UTF-16 units
  // of nickname, 84 bytes: 128 in all. The id replaces the body's first four bytes, so a player
  // cannot choose whose position it reports.
  ASSERT_EQ(sent[0].size(), 6u + 128u);
  net::Reader r(net::ByteView(sent[0]).subspan(6));
  EXPECT_EQ(r.u32(), alice_);
  EXPECT_TRUE(std::equal(body.begin() + 4, body.begin() + 44, sent[0].begin() + 10));
  r.bytes(40);
  std::u16string nick;
  for (int i = 0; i < 42; ++i) nick.push_back(static_cast<char16_t>(r.u16()));
  EXPECT_EQ(nick, u"alice" + std::u16string(37, u'\0'));
  // What is stored is the body as it came, with the sender's own first four bytes and without the
  // nickname.
  EXPECT_EQ(state().players[alice_].last_position, net::Bytes(body.begin(), body.begin() + 44));
  EXPECT_TRUE(packages(1, 0x462D).empty());
}

TEST_F(Play, CarMessagesReachCamerasWithin3000MetresOrAfterAStateRequest) {
  const std::uint32_t id = add_train(alice_, 2, 500);
  join_both();
  const net::Bytes light = net::encode_car_light({id, 1, 0, true});
  game_.on_message(1, 0x4617, light);  // bob's camera is unknown: he gets it
  EXPECT_EQ(packages(2, 0x4617).size(), 1u);
  game_.on_message(2, 0x462D, camera(0, 3, 0, 0));  // 6144 m away
  clear();
  game_.on_message(1, 0x4617, light);
  game_.on_message(1, 0x463D, net::encode_sound_values(id, 1, 3, {}));
  EXPECT_TRUE(transport_.sent[2].empty());

  const net::Bytes ask = u32s({0, id});
  // The request goes on to alice as the driver and is also remembered for bob, which lets the
  // train's car messages through to his far camera for a while.
  game_.on_message(2, 0x4623, ask);
  EXPECT_EQ(packages(1, 0x4623), std::vector<net::Bytes>{make_package(0x4623, ask)});
  game_.on_message(1, 0x4617, light);
  EXPECT_EQ(packages(2, 0x4617).size(), 1u);
  // The time is still good at 15 s exactly and over at 15.5, so the count of packages, which is
  // not cleared in between, goes from 1 to 2 and stays there.
  game_.update(15);
  game_.on_message(1, 0x4617, light);
  EXPECT_EQ(packages(2, 0x4617).size(), 2u);
  game_.update(15.5);
  game_.on_message(1, 0x4617, light);
  EXPECT_EQ(packages(2, 0x4617).size(), 2u);

  // Near enough, then spoken for by somebody who does not drive the train.
  game_.on_message(2, 0x462D, camera(0, 0, 100, 2900));
  game_.on_message(1, 0x463C, net::encode_car_state({id, 1}));
  EXPECT_EQ(packages(2, 0x463C).size(), 1u);
  clear();
  game_.on_message(2, 0x4617, light);
  // Alice is a driver, but there is no train 99, so nobody can be found to drive it and the
  // message goes nowhere.
  game_.on_message(1, 0x4617, net::encode_car_light({99, 1, 0, true}));
  EXPECT_TRUE(transport_.sent[1].empty());
  EXPECT_TRUE(transport_.sent[2].empty());
}

TEST_F(Play, StateRequestsNeedADriverInTheGame) {
  // Owner 0 means that nobody drives the train. Neither it nor the unknown train 77 may leave a
  // remembered request, as there is no one to answer it.
  const std::uint32_t loose = add_train(0, 2, 300);
  join_both();
  game_.on_message(2, 0x4623, u32s({0, loose}));
  game_.on_message(2, 0x4623, u32s({0, 77}));
  EXPECT_TRUE(state().state_requests.empty());
  EXPECT_TRUE(transport_.sent[1].empty());
}

TEST_F(Play, CargoWakeDerailAndPlainRelays) {
  const std::uint32_t id = add_train(alice_, 2, 300, net::kKindStatic);
  join_both();
  // One body is kept for each car: the third replaces the first for car 1 and moves to the end of
  // the list, which leaves 11 for car 0 and then 12 for car 1.
  game_.on_message(1, 0x461C, u32s({id, 1, 10}));
  game_.on_message(1, 0x461C, u32s({id, 0, 11}));
  game_.on_message(1, 0x461C, u32s({id, 1, 12}));
  // A train nobody drives has no driver to load it: dropped.
  game_.on_message(1, 0x461C, u32s({99, 1, 12}));
  // Cars the train does not have are relayed, never kept.
  game_.on_message(1, 0x461C, u32s({id, 2, 13}));
  // The largest 32-bit number becomes -1 when read as signed, so a signed check of the upper bound
  // alone would let it through.
  game_.on_message(1, 0x461C, u32s({id, 0xFFFFFFFF, 14}));
  EXPECT_EQ(entry(id).record.car_cargo, (std::vector<net::Bytes>{u32s({id, 0, 11}), u32s({id, 1, 12})}));
  EXPECT_EQ(packages(2, 0x461C).size(), 5u);

  clear();
  // The first wake turns the static train loose and tells both players with 0x4605, ahead of its
  // relay to bob. The second finds it loose already and is only relayed.
  game_.on_message(1, 0x4641, u32s({id}));
  game_.on_message(1, 0x4641, u32s({id}));
  EXPECT_EQ(entry(id).record.kind, net::kKindLoose);
  EXPECT_EQ(tags(2), (std::vector<std::uint16_t>{0x4605, 0x4641, 0x4641}));
  EXPECT_EQ(tags(1), (std::vector<std::uint16_t>{0x4605}));

  clear();
  const net::Bytes hers = net::encode_derail(id, {0, 1}, {net::DerailedCar{1}});
  game_.on_message(2, 0x4636, net::encode_derail(id, {1, 0}, {net::DerailedCar{0}}));  // not bob's train
  game_.on_message(1, 0x4636, hers);
  EXPECT_EQ(entry(id).record.derail, hers);
  for (const std::uint16_t tag : std::initializer_list<std::uint16_t>{0x461B, 0x461D, 0x463F, 0x4640})
    game_.on_message(1, tag, u32s({1}));
  game_.on_message(1, 0x4619, u32s({id}));  // route_left from a player
  game_.on_message(1, 0x463E, u32s({id}));
  EXPECT_EQ(tags(2), (std::vector<std::uint16_t>{0x4636, 0x461B, 0x461D, 0x463F, 0x4640}));
}

TEST_F(Play, ACutMakesANewTrainAndACoupleTakesItBackIn) {
  const std::uint32_t id = add_train(alice_, 5, 500);
  join_both();
  // A cut before car 0 or behind the last of five would leave one side without cars. Both are
  // dropped without a log line, while bob's attempt below is logged.
  game_.on_message(1, 0x460E, net::encode_uncouple({id, 0, 100000, false}));
  game_.on_message(1, 0x460E, net::encode_uncouple({id, 5, 100000, false}));
  game_.on_message(2, 0x460E, net::encode_uncouple({id, 3, 100000, false}));
  EXPECT_EQ(game_.train_count(), 1u);

  game_.on_message(1, 0x461C, u32s({id, 4, 7}));
  game_.on_message(1, 0x461C, u32s({id, 2, 8}));
  clear();
  // 100000 is the number alice's side uses for the part until the server names it. Her answer
  // pairs it with the real id, 2, and bob is sent the cut with 2 already in it.
  game_.on_message(1, 0x460E, net::encode_uncouple({id, 3, 100000, false}));
  ASSERT_EQ(game_.train_count(), 2u);
  // Each cargo body goes with its car: car 4 is the part's car 1.
  const std::uint32_t part = 2;
  EXPECT_EQ(entry(id).record.car_cargo, std::vector<net::Bytes>{u32s({id, 2, 8})});
  EXPECT_EQ(entry(part).record.car_cargo, std::vector<net::Bytes>{u32s({part, 1, 7})});
  EXPECT_EQ(packages(1, 0x4610), std::vector<net::Bytes>{make_train_id(100000, part)});
  EXPECT_EQ(tags(2), (std::vector<std::uint16_t>{0x460E, 0x4603}));
  EXPECT_EQ(packages(2, 0x460E)[0], make_package(0x460E, net::encode_uncouple({id, 3, part, false})));
  EXPECT_EQ(entry(id).record.cars.size(), 3u);
  EXPECT_EQ(entry(part).record.cars.size(), 2u);
  EXPECT_EQ(entry(part).train->cars().size(), 2u);
  EXPECT_EQ(entry(part).record.position->cars.size(), 2u);
  EXPECT_EQ(entry(part).owner, alice_);
  EXPECT_EQ(game_.take_log(),
            (std::vector<std::string>{"user bob: 0x460E uncouple for train 1 dropped (not its driver)",
                                      "train 1 cut at car 3: part 2 (alice)"}));

  // The part is bob's now; alice takes it back at her train's rear, its front meeting it.
  entry(part).owner = bob_;
  clear();
  // A train coupled to itself is ignored; taking it would add its cars twice and then remove the
  // train that holds them.
  game_.on_message(1, 0x460F, net::encode_couple({id, id, false, true}));
  const net::Bytes couple = net::encode_couple({id, part, false, true});
  game_.on_message(1, 0x460F, couple);
  ASSERT_EQ(game_.train_count(), 1u);
  // Bob gets 0x4601 before the couple, as the part was his. The 0x4610 after it tells him that
  // train 2 is now known as train 1.
  EXPECT_EQ(tags(2), (std::vector<std::uint16_t>{0x4601, 0x460F, 0x4610, 0x4603}));
  EXPECT_EQ(packages(2, 0x4610), std::vector<net::Bytes>{make_train_id(part, id)});
  EXPECT_EQ(entry(id).record.cars.size(), 5u);
  EXPECT_EQ(entry(id).train->cars().size(), 5u);
  // The part's car 1 comes in behind three cars and is car 4 again. The train's own bodies stay
  // first in the list and those taken in follow.
  EXPECT_EQ(entry(id).record.car_cargo, (std::vector<net::Bytes>{u32s({id, 2, 8}), u32s({id, 4, 7})}));
  // Alice's screen joins bob's train to hers on this answer.
  EXPECT_EQ(tags(1), std::vector<std::uint16_t>{0x460F});
  EXPECT_EQ(packages(1, 0x460F), std::vector<net::Bytes>{make_package(0x460F, couple)});
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{"train 1 took in train 2 (alice)"});
}

TEST_F(Play, TwoPlayersTrainsCoupleOnlyAtCouplingSpeed) {
  // Alice's train (front at 200 m) runs into bob's, standing 10 m ahead; a train of alice's own
  // joins at any speed: her screen joined it already.
  struct Case {
    const char* what;
    float speed;  // m/s, alice's train
    bool bobs;
    bool joined;
  } cases[] = {
      {"bob's at 5 km/h", 5 / 3.6f, true, true},
      {"bob's at 30 km/h", 30 / 3.6f, true, false},
      {"bob's backing away from it at 30 km/h", 0, true, true},
      {"her own at 30 km/h", 30 / 3.6f, false, true},
  };
  join_both();
  for (const Case& c : cases) {
    // With the trains gone, numbering starts at 1 again, which the log line below counts on in
    // each case.
    state().trains.clear();
    const std::uint32_t a = add_train(alice_, 2, 200);
    const std::uint32_t b = add_train(c.bobs ? bob_ : alice_, 2, 230);
    entry(a).train->add_speed(c.speed);
    // Both fronts point the same way and bob's train is ahead, so this speed opens the gap. The
    // two differ by 30 km/h here as well, yet they join: what counts is how fast they close.
    if (c.speed == 0) entry(b).train->add_speed(30 / 3.6f);
    game_.take_log();
    clear();
    game_.on_message(1, 0x460F, net::encode_couple({a, b, true, false}));
    EXPECT_EQ(game_.train_count(), c.joined ? 1u : 2u) << c.what;
    if (c.joined) continue;
    EXPECT_TRUE(transport_.sent[1].empty() && transport_.sent[2].empty()) << c.what;
    EXPECT_EQ(entry(b).owner, bob_) << c.what;
    EXPECT_EQ(game_.take_log(),
              std::vector<std::string>{"train 1 did not take in train 2: they met at 30 km/h (alice)"})
        << c.what;
  }
}

TEST_F(Play, CargoFollowsItsCarWhenTheFrontLeavesAndWhenTheTrainComesInTurned) {
  const std::uint32_t id = add_train(alice_, 5, 500);
  join_both();
  game_.on_message(1, 0x461C, u32s({id, 4, 7}));
  game_.on_message(1, 0x461C, u32s({id, 1, 8}));
  // Here the front three cars leave as the part and keep their numbers. The two that stay are
  // counted anew, so car 4 becomes car 1.
  game_.on_message(1, 0x460E, net::encode_uncouple({id, 3, 100000, true}));
  ASSERT_EQ(game_.train_count(), 2u);
  const std::uint32_t part = 2;
  EXPECT_EQ(entry(id).record.car_cargo, std::vector<net::Bytes>{u32s({id, 1, 7})});
  EXPECT_EQ(entry(part).record.car_cargo, std::vector<net::Bytes>{u32s({part, 1, 8})});

  // Front meets front: the part (three cars) comes in turned round before the train's two.
  entry(id).train.reset();
  entry(part).train.reset();
  game_.on_message(1, 0x461C, u32s({part, 0, 9}));
  game_.on_message(1, 0x460F, net::encode_couple({id, part, true, true}));
  ASSERT_EQ(game_.train_count(), 1u);
  // Turned round, car n of the part's three becomes 2 - n: car 1 stays 1 and car 0 becomes 2. The
  // train's own car 1 moves behind them to 4.
  EXPECT_EQ(entry(id).record.car_cargo,
            (std::vector<net::Bytes>{u32s({id, 4, 7}), u32s({id, 1, 8}), u32s({id, 2, 9})}));
}

TEST_F(Play, ACoupleOfTrainsThatNoWayWithin50MetresJoinsIsDropped) {
  const std::uint32_t a = add_train(alice_, 2, 200);
  // Both trains are alice's and both stand, so neither the driver nor the speed can be the reason
  // for the drop, just the hundreds of metres between them.
  const std::uint32_t b = add_train(alice_, 2, 900);
  join_both();
  game_.on_message(1, 0x460F, net::encode_couple({a, b, true, false}));
  EXPECT_EQ(game_.train_count(), 2u);
  EXPECT_TRUE(transport_.sent[2].empty());
}

}  // namespace
}  // namespace tarvelo::server

namespace tarvelo::server {
namespace {

using testing::GameFixture;
using testing::u32s;

class ConsoleRequests : public GameFixture {
 protected:
  // The console logs in with 0x4500 instead of a player's tag. Its login leaves packages and log
  // lines behind, which are emptied so that each test counts its own.
  void SetUp() override {
    join_both();
    login(3, u"disp", 0x4500);
    game_.on_message(3, 0x4608, {});
    clear();
    game_.take_log();
  }
  net::Bytes route_left(std::uint32_t train, float metres) {
    net::Writer w;
    w.u32(train);
    w.f32(metres);
    w.u8(0);
    return w.take();
  }
};

TEST_F(ConsoleRequests, RouteLeftJunctionAndPlace) {
  const std::uint32_t id = add_train(alice_, 2, 300);
  // A negative distance asks to end a route. With none to end, this is noted in the log and is no
  // error for the console.
  game_.on_message(3, 0x4619, route_left(id, -1));
  EXPECT_EQ(game_.take_log(), std::vector<std::string>{"disp: train 1 has no route"});
  EXPECT_TRUE(transport_.sent[3].empty());
  // Neither value is below zero or a usable length, so both have to be caught before the sign is
  // looked at: no route is made and nothing is logged.
  game_.on_message(3, 0x4619, route_left(id, std::nanf("")));
  game_.on_message(3, 0x4619, route_left(id, INFINITY));
  EXPECT_TRUE(game_.take_log().empty());
  EXPECT_FALSE(state().routes.contains(id));
  game_.on_message(3, 0x4619, route_left(id, 200));
  ASSERT_TRUE(state().routes.contains(id));
  EXPECT_EQ(packages(1, 0x4619).size(), 1u);
  game_.on_message(3, 0x4619, route_left(77, 200));
  EXPECT_EQ(packages(3, 0x45F1), std::vector<net::Bytes>{make_error_reply("no train 77")});

  // A console's junction counts from 0 like the players'; a refusal is the operation's error.
  clear();
  game_.on_message(3, 0x460A, u32s({2, 1}));
  EXPECT_EQ(network_->junction(3)->branch, 1u);
  EXPECT_EQ(packages(1, 0x460A), std::vector<net::Bytes>{make_junction(2, 1, false)});
  // Wire node 0 is database node 1, and the error uses the database's number.
  game_.on_message(3, 0x460A, u32s({0, 1}));
  EXPECT_EQ(packages(3, 0x45F1), std::vector<net::Bytes>{make_error_reply("node 1 is no junction")});

  net::ConsolePlace place;
  place.consist = u"Goods";
  place.cars.push_back({u"made", u"wagon.wag", false});
  game_.on_message(3, 0x45F3, net::encode_console_place(place));
  EXPECT_EQ(packages(3, 0x45F1).back(), make_console_reply("this server takes no consists"));
  // The order is logged although it was refused, so the log shows what the console tried.
  EXPECT_EQ(game_.take_log().back(), "disp> place Goods (1 cars)");
  game_.on_message(1, 0x45F3, net::encode_console_place(place));  // not a console
  EXPECT_EQ(packages(1, 0x45F1).size(), 0u);
}

}  // namespace
}  // namespace tarvelo::server
