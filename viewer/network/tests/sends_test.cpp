// What the client sends a stand-in server on the loopback: the player's position and its timing,
// the looks it asks for, its answers about our trains, and the server's going.
#include <gmock/gmock.h>

#include "client_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::vector<net::Message> of_tag(const std::vector<net::Message>& all, std::uint16_t tag) {
  std::vector<net::Message> some;
  for (const net::Message& m : all)
    if (m.tag == tag) some.push_back(m);
  return some;
}

// Frames at `at` for `seconds`; the player positions the server got meanwhile.
std::size_t positions_in(ClientRig& rig, StandInServer& server, double seconds, glm::dvec3 at = {}) {
  for (double t = 0; t < seconds - 1e-9; t += 0.05) rig.step(0.05, at);
  return of_tag(server.sent(), net::tag::kPlayerPos).size();
}

TEST(NetSends, ThePlayersPositionGoesAtOnceThenOnMovesOrEveryFiveSeconds) {
  StandInServer server;
  ClientRig rig({}, &server);
  rig.step_output();
  const auto first = of_tag(server.sent(), net::tag::kPlayerPos);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].body.size(), net::kPlayerPosSize);
  // Standing still: none until five seconds after the last.
  EXPECT_EQ(positions_in(rig, server, 4.5), 0u);
  EXPECT_EQ(positions_in(rig, server, 0.6), 1u);
  // Moving 1 m every frame of 0.06 s: one each quarter second, so one each fifth frame.
  for (int f = 1; f <= 20; ++f) rig.step(0.06, {f * 1.0, 0, 0});
  const std::size_t moving = of_tag(server.sent(), net::tag::kPlayerPos).size();
  EXPECT_GE(moving, 4u);
  EXPECT_LE(moving, 5u);
  // The server's pause stops them; the first frame after it sends at once.
  server.send(net::tag::kPause, {1});
  rig.frames_until([&] { return rig.client->paused(); });
  ASSERT_TRUE(rig.client->paused());
  server.sent();
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(positions_in(rig, server, 6.0, {50, 0, 0}), 0u);
  ::testing::internal::GetCapturedStdout();
  server.send(net::tag::kPause, {0});
  rig.frames_until([&] { return !rig.client->paused(); }, 0.0, {50, 0, 0});
  ASSERT_FALSE(rig.client->paused());
  ::testing::internal::CaptureStdout();
  rig.step(0.05, {50, 0, 0});  // the first frame after it
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(of_tag(server.sent(), net::tag::kPlayerPos).size(), 1u);
}

TEST(NetSends, ATrainIsAskedForWhenPlacedAndOnceEachTimeItComesBackNear) {
  StandInServer server;
  ClientRig rig({}, &server);
  rig.step_output();
  const net::TrainRecord record = demo_record(1, 1, 100.0);
  rig.apply_output(add_message(record));
  rig.apply_output(position_message(record, 100.0));
  const auto asked = of_tag(server.sent(), net::tag::kStateRequest);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].body, net::encode_state_request(net::kTrainStateRequest, 1));

  std::string out;
  for (int round = 0; round < 2; ++round) {
    // Two tiles away and back.
    ::testing::internal::CaptureStdout();
    for (int f = 0; f < 40; ++f) rig.step(0.05, {4096, 0, 0});
    for (int f = 0; f < 40; ++f) rig.step(0.05, {0, 0, 0});
    out += ::testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(count_of(out, "net: train 1 is near again ("), 2u);
  EXPECT_THAT(out, HasSubstr(" m): its look asked for\n"));
  EXPECT_EQ(of_tag(server.sent(), net::tag::kStateRequest).size(), 2u);
}

TEST(NetSends, OurTrainChangesHandsAndAnswersForItsLook) {
  StandInServer server;
  net::Snapshot snapshot;
  snapshot.trains.push_back(demo_record(2, 1, 300.0, true));
  ClientRig rig(std::move(snapshot), &server);
  rig.step_output();
  TrainView& view = *rig.demo.train_view;
  const std::uint64_t local = rig.client->own_trains().at(2).local_train;
  // The first frame's own sends: the player's position, the train's place and that it stands,
  // and both cars' states. All of them, so that none is left to be counted in the answer.
  const auto first = server.sent();
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(of_tag(first, net::tag::kCarState).size(), 2u);

  // Asked for its look: every car's state, then every car's sound state.
  rig.apply({net::tag::kStateRequest, net::encode_state_request(net::kTrainStateRequest, 2)});
  const auto answer = server.sent();
  EXPECT_EQ(of_tag(answer, net::tag::kCarState).size(), 2u);
  EXPECT_EQ(of_tag(answer, net::tag::kSoundState).size(), 2u);

  net::TrainAssign away{2, {false, 101, net::kClassFreight, net::kKindPlayer}};
  const std::string out = rig.apply_output({net::tag::kTrainAssign, net::encode_train_assign(away)});
  EXPECT_THAT(out, HasSubstr("net: the server takes train 2 away from us: its DLLs stop where they are\n"));
  EXPECT_THAT(out, HasSubstr("the driven train is another player's now: the player is out where he was\n"));
  EXPECT_EQ(rig.client->driven_train_net_id(view), 0u);
  EXPECT_EQ(rig.remote(2).local_train, local);
  EXPECT_TRUE(view.find_unit(local)->remote);
  EXPECT_EQ(of_tag(server.sent(), net::tag::kStateRequest).size(), 1u);
  // A second take-away, and a give of a train already ours, do nothing.
  EXPECT_EQ(rig.apply_output({net::tag::kTrainAssign, net::encode_train_assign(away)}), "");

  net::TrainAssign back{2, {true, 101, net::kClassFreight, net::kKindPlayer}};
  EXPECT_THAT(rig.apply_output({net::tag::kTrainAssign, net::encode_train_assign(back)}),
              HasSubstr("net: the server gives us train 2\n"));
  EXPECT_EQ(rig.apply_output({net::tag::kTrainAssign, net::encode_train_assign(back)}), "");
  EXPECT_EQ(rig.client->own_trains().at(2).local_train, local);
  EXPECT_EQ(rig.client->driven_train_net_id(view), 2u);

  // Deleted: the player is out where he was.
  const std::string gone = rig.apply_output({net::tag::kTrainRemove, net::encode_train_remove({2, true})});
  EXPECT_THAT(gone, HasSubstr("net: our train 2 deleted\n"));
  EXPECT_THAT(gone, HasSubstr("the driven train is gone: the player is out where he was\n"));
  EXPECT_TRUE(view.units().empty());
}

// The server's removal of a driven train: the take-away, the train's info and the deletion.
TEST(NetSends, ADrivenTrainTakenAndDeletedAtOnceGoesAsOurs) {
  StandInServer server;
  net::Snapshot snapshot;
  snapshot.trains.push_back(demo_record(2, 1, 300.0, true));
  ClientRig rig(std::move(snapshot), &server);
  rig.step_output();
  server.send_together({{net::tag::kTrainAssign,
                         net::encode_train_assign({2, {false, 101, net::kClassFreight, net::kKindPlayer}})},
                        {net::tag::kTrainInfo, net::encode_train_info({2, 0, net::kClassFreight, 0})},
                        {net::tag::kTrainRemove, net::encode_train_remove({2, true})}});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const std::string out = rig.step_output();
  EXPECT_THAT(out, HasSubstr("net: our train 2 deleted\n"));
  EXPECT_THAT(out, HasSubstr("the driven train is gone: the player is out where he was\n"));
  EXPECT_THAT(out, Not(HasSubstr("away from us")));
  EXPECT_TRUE(rig.client->own_trains().empty());
  EXPECT_TRUE(rig.client->remote_trains().empty());
  EXPECT_TRUE(rig.demo.view->units.empty());
  // No state_request for a train that is gone.
  EXPECT_TRUE(of_tag(server.sent(), net::tag::kStateRequest).empty());
}

TEST(NetSends, AStoppedServerIsGoneOnceAndTheTrainsStay) {
  StandInServer server;
  ClientRig rig({}, &server);
  rig.step_output();
  const net::TrainRecord record = demo_record(1, 1, 100.0);
  rig.apply_output(add_message(record));
  rig.apply_output(position_message(record, 100.0));
  server.stop();
  std::string out = rig.frames_until([&] { return rig.client->server_gone(); }, 0.05);
  for (int i = 0; i < 20; ++i) out += rig.step_output(0.05);
  EXPECT_EQ(count_of(out, "net: the server is gone\n"), 1u);
  EXPECT_NE(rig.remote(1).local_train, 0u);
  EXPECT_EQ(rig.demo.view->units.size(), 1u);
}

}  // namespace
}  // namespace tarvelo::viewer::testing
