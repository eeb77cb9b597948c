// Other players' trains: placed by their positions, followed frame by frame, cut, coupled and
// renamed, and their cars' lights, pantographs and sounds.
#include <gmock/gmock.h>

#include "client_fixture.h"
#include "tarvelo/simulation/net/network_edits.h"

namespace tarvelo::viewer::testing {
namespace {

// Train 1 (an engine and four wagons) added and placed with its rear at 100 m on node 2.
struct PlacedRemote : ClientRig {
  // The order counts: adding a train makes it known, and its first position puts it on the track.
  PlacedRemote() {
    step_output();
    apply_output(add_message(record));
    apply_output(position_message(record, 100.0));
  }
  // Zero while the train is off the track. It is read anew each time because cuts, couplings and
  // removals change it.
  std::uint64_t local() const { return remote(1).local_train; }
  // Needs the train on the track, as the result of find_train is dereferenced unchecked.
  double rear() const { return simulation::snapshot_train_rear(*demo.view->find_train(local()))->offset; }
  net::TrainRecord record = demo_record(1, 4, 100.0);
};

TEST(NetRemoteTrains, FollowTheirPositionsAndStandWhereTheyStop) {
  PlacedRemote rig;
  ASSERT_NE(rig.local(), 0u);
  EXPECT_NEAR(rig.rear(), 100.0, 0.5);
  // Reports 2 m apart every 1.5 s, then a stand: the copy ends within a metre of the last.
  for (int k = 1; k <= 4; ++k) {
    // 2 m in 1.5 s is 1.33 m/s, and the 30 frames of 0.05 s below last just until the next report.
    // The fourth puts the rear at 108 m.
    rig.apply(position_message(rig.record, 100.0 + 2 * k, 1.33f));
    for (int f = 0; f < 30; ++f) rig.step(0.05);
  }
  // The last report still gave a speed, so it takes this message to tell the copy that the train
  // has stopped.
  rig.apply(net::Message{net::tag::kTrainStands, net::encode_train_stands(1)});
  for (int f = 0; f < 100; ++f) rig.step(0.05);
  EXPECT_NEAR(rig.rear(), 108.0, 1.0);
  EXPECT_NEAR(first_car_speed(*rig.demo.view->find_train(rig.local())), 0.0, 0.01);
  // A way longer than 300 m is not run: the train is put there at once.
  rig.apply(position_message(rig.record, 420.0));
  // From about 108 m to 420 m is some 312 m, just over the limit.
  for (int f = 0; f < 100; ++f) rig.step(0.05);
  EXPECT_NEAR(rig.rear(), 420.0, 1.0);
}

TEST(NetRemoteTrains, APositionWithAnotherCarCountIsNotedOnce) {
  PlacedRemote rig;
  const net::TrainRecord longer = demo_record(1, 5, 100.0);
  const std::string first = rig.apply_output(position_message(longer, 150.0));
  // The position differs from the first, yet the note is not repeated: it concerns the car count,
  // 6 against 5, and not the place.
  const std::string second = rig.apply_output(position_message(longer, 160.0));
  EXPECT_EQ(first, "net: train 1 now has 6 cars, not 5: left where it was\n");
  EXPECT_EQ(second, "");
  EXPECT_NEAR(rig.rear(), 100.0, 0.5);
}

TEST(NetRemoteTrains, CutAndCoupledTrainsWaitForTheirNextPositions) {
  PlacedRemote rig;
  TrainView& view = *rig.demo.train_view;
  // The cut before car 3 leaves cars 0 to 2 with train 1 and gives 3 and 4 to the new train 3.
  EXPECT_EQ(rig.apply_output({net::tag::kUncouple, net::encode_uncouple({1, 3, 3, false})}),
            "net: train 1 cut before car 3: the part is train 3 (2 cars)\n");
  EXPECT_EQ(rig.local(), 0u);
  EXPECT_EQ(rig.remote(3).local_train, 0u);
  // Neither part stays on the track, since the cut does not say where they stand.
  EXPECT_TRUE(view.units().empty());
  // The records sent now must have the new car counts, 3 and 2, or the positions would be refused
  // as in the test above.
  rig.apply(position_message(demo_record(1, 2, 130.0), 130.0));
  net::TrainRecord part = demo_record(3, 1, 100.0);
  part.id = 3;
  rig.apply(position_message(part, 100.0));
  ASSERT_NE(rig.local(), 0u);
  ASSERT_NE(rig.remote(3).local_train, 0u);
  EXPECT_EQ(view.find_unit(rig.local())->cars.size(), 3u);
  EXPECT_EQ(view.find_unit(rig.remote(3).local_train)->cars.size(), 2u);

  EXPECT_EQ(rig.apply_output({net::tag::kCouple, net::encode_couple({1, 3, false, true})}),
            "net: train 1 took train 3 in: 5 cars\n");
  EXPECT_FALSE(rig.client->remote_trains().count(3));
  EXPECT_TRUE(view.units().empty());
  // After the coupling the original record with five cars fits again.
  rig.apply(position_message(rig.record, 100.0));
  EXPECT_EQ(view.find_unit(rig.local())->cars.size(), 5u);
  // A couple with a train nobody has changes nothing.
  EXPECT_EQ(rig.apply_output({net::tag::kCouple, net::encode_couple({1, 77, false, true})}), "");
  // A coupling that succeeds takes train 1 off the track until its next position; this one must
  // leave it standing.
  EXPECT_NE(rig.local(), 0u);
}

TEST(NetRemoteTrains, ANewIdTakesEverythingAlong) {
  PlacedRemote rig;
  const std::uint64_t local = rig.local();
  EXPECT_EQ(rig.apply_output({net::tag::kTrainId, net::encode_train_id({1, 9})}), "");
  EXPECT_FALSE(rig.client->remote_trains().count(1));
  // The same local id shows that the train was renamed in place and not put on the track a second
  // time.
  EXPECT_EQ(rig.remote(9).local_train, local);
  EXPECT_EQ(rig.remote(9).record.id, 9u);
}

TEST(NetRemoteTrains, CarMessagesReachOnlyCarsTheTrainHas) {
  PlacedRemote rig;
  TrainView& view = *rig.demo.train_view;
  // Traction and flags are fixed, so between two calls for one car just the pantograph bits and
  // the running state can differ.
  const auto state = [](std::uint32_t car, std::uint8_t bits, bool running) {
    net::CarState s;
    s.train = 1;
    s.car = car;
    s.traction = 2;
    s.flags = 0x10;
    s.pantographs = bits;
    s.running = running;
    return net::Message{net::tag::kCarState, net::encode_car_state(s)};
  };
  EXPECT_EQ(rig.apply_output(state(0, 1, false)),
            "net: train 1 car 0: pantographs 0x1, kind 2, flags 0x10\n");
  EXPECT_EQ(rig.apply_output(state(0, 1, true)), "");  // the same bits: handed on, not printed
  EXPECT_EQ(view.find_unit(rig.local())->cars[0].engine_stopped, 0);
  EXPECT_EQ(rig.apply_output(state(5, 1, true)), "");  // beyond the train: not even kept
  // The five cars are numbered 0 to 4, so car 5 is dropped and car 0 has the single entry.
  EXPECT_EQ(rig.remote(1).pantographs.size(), 1u);

  rig.apply({net::tag::kCarLight, net::encode_car_light({1, 2, 4, true})});
  rig.apply({net::tag::kCarLight, net::encode_car_light({1, 2, 300, true})});
  // The list grows to hold light 4, hence size 5; light 300 is ignored and would otherwise have
  // stretched it to 301.
  EXPECT_EQ(view.find_unit(rig.local())->cars[2].remote_lights_on.size(), 5u);

  net::CarSoundState sound;
  sound.train = 1;
  sound.car = 1;
  sound.kind = 2;
  sound.values[0] = 7;
  sound.streams.push_back({2, 0.5f, {0, 1}});
  rig.apply({net::tag::kSoundState, net::encode_sound_state(sound)});
  // A sound state of another kind leaves the car's values alone; the same message with
  // kCarSoundKind is taken below.
  EXPECT_FALSE(view.find_unit(rig.local())->cars[1].sounds.has_remote_values);
  sound.kind = net::kCarSoundKind;
  rig.apply({net::tag::kSoundState, net::encode_sound_state(sound)});
  const TrainView::Car& car = view.find_unit(rig.local())->cars[1];
  EXPECT_TRUE(car.sounds.has_remote_values);
  EXPECT_EQ(car.sounds.remote_values[0], 7.0f);
  // The 2 is the first number of the stream pushed above.
  EXPECT_EQ(car.sounds.pending_values, std::vector<std::uint32_t>{2});
  for (int i = 0; i < 100; ++i)
    rig.apply({net::tag::kSoundTrigger, net::encode_sound_trigger(1, 1, net::kCarSoundKind, 8)});
  // The queue is capped, so a hundred triggers cannot make it grow without bound.
  EXPECT_EQ(view.find_unit(rig.local())->cars[1].pending_events.size(), kNetEvents);
}

TEST(NetRemoteTrains, RemovedTrainsLeaveTheTrackOrTheGame) {
  PlacedRemote rig;
  EXPECT_EQ(rig.apply_output({net::tag::kTrainRemove, net::encode_train_remove({1, false})}),
            "net: train 1 taken off the track\n");
  EXPECT_TRUE(rig.demo.view->units.empty());
  // Taken off the track, the train is still known, so a position alone brings it back without a
  // new add message.
  rig.apply(position_message(rig.record, 100.0));
  EXPECT_NE(rig.local(), 0u);
  EXPECT_EQ(rig.apply_output({net::tag::kTrainRemove, net::encode_train_remove({1, true})}),
            "net: train 1 deleted\n");
  // With the flag set the train's record goes as well, not just its place on the track.
  EXPECT_TRUE(rig.client->remote_trains().empty());
  EXPECT_TRUE(rig.demo.view->units.empty());
}

}  // namespace
}  // namespace tarvelo::viewer::testing
