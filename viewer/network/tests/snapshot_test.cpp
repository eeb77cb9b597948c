// The server's snapshot on the client's first update: our driven train, the others' trains, the
// junctions and the messages that came with its end.
#include <gmock/gmock.h>

#include "client_fixture.h"

namespace tarvelo::viewer::testing {
namespace {

using ::testing::HasSubstr;

TEST(NetSnapshot, OursIsDrivenTheOthersStandRemoteAndTheLeftoversFollow) {
  net::Snapshot snapshot;
  snapshot.time = 45000.0f;
  snapshot.trains.push_back(demo_record(2, 1, 300.0, true));
  snapshot.trains.push_back(demo_record(1, 4, 100.0));
  snapshot.trains.push_back(demo_record(4, 2));  // no position: stays off the track
  // A train_pos for train 1 that came with the snapshot's end moves it at once.
  ClientRig rig(std::move(snapshot), nullptr, {position_message(demo_record(1, 4, 100.0), 110.0)});
  EXPECT_EQ(rig.client->take_server_time(), std::optional<double>(45000.0));
  EXPECT_EQ(rig.client->take_server_time(), std::nullopt);

  const std::string out = rig.step_output();
  EXPECT_THAT(out, HasSubstr("net: train 2 \"101\" is ours: driven here, 2 cars\n"));
  EXPECT_THAT(out,
              HasSubstr("net: train 1 \"train 1\": kind 1, 5 cars (DemoLoco/DemoLoco.eng first), rear at "
                        "node 2 offset 100.000000 along\n"));
  EXPECT_THAT(out, HasSubstr("net: train 4 \"train 4\": kind 1, 3 cars (DemoLoco/DemoLoco.eng first)\n"));
  EXPECT_THAT(out, HasSubstr("net: 0 of 0 junctions set, 2 of 3 trains on the track\n"));

  TrainView& view = *rig.demo.train_view;
  const NetClient::OwnTrain& ours = rig.client->own_trains().at(2);
  ASSERT_NE(ours.local_train, 0u);
  EXPECT_TRUE(view.is_driven_train(ours.local_train));
  EXPECT_EQ(rig.client->driven_train_net_id(view), 2u);
  EXPECT_TRUE(view.owns_network_train(ours.local_train));
  EXPECT_EQ(view.followed_train(), std::optional<std::uint64_t>(ours.local_train));
  const NetClient::RemoteTrain& theirs = rig.remote(1);
  ASSERT_NE(theirs.local_train, 0u);
  EXPECT_TRUE(view.find_unit(theirs.local_train)->remote);
  EXPECT_EQ(view.find_unit(theirs.local_train)->cars.size(), 5u);
  // Its record holds the leftover's place; the motion has both samples.
  EXPECT_FLOAT_EQ(theirs.record.position->offset, 110.0f);
  EXPECT_EQ(theirs.motion.samples.size(), 2u);
  EXPECT_EQ(rig.remote(4).local_train, 0u);
}

TEST(NetSnapshot, TrainsThatDoNotFitStayOffTheTrackWithTheirReason) {
  net::Snapshot snapshot;
  net::TrainRecord climbing = demo_record(5, 1, 100.0);
  climbing.cars[1].reference = u"../DemoBoxcar/DemoBoxcar.wag";
  net::TrainRecord endless = demo_record(6, 1, 200.0);
  endless.position->offset = std::numeric_limits<float>::infinity();
  net::TrainRecord long_one = demo_record(7, 1000, 100.0);
  snapshot.trains = {climbing, endless, long_one};
  ClientRig rig(std::move(snapshot));
  const std::string out = rig.step_output();
  EXPECT_THAT(out, HasSubstr("net: train 5 (train 5) does not fit: bad car reference\n"));
  EXPECT_THAT(out, HasSubstr("net: train 6: no position\n"));
  EXPECT_THAT(out, HasSubstr("net: train 7 (train 7) does not fit: too many cars\n"));
  EXPECT_THAT(out, HasSubstr("0 of 3 trains on the track"));
  EXPECT_TRUE(rig.demo.view->units.empty());
}

}  // namespace
}  // namespace tarvelo::viewer::testing
