// A saved snapshot played offline: its junction report, the trains that fit and the first of
// them that the server gave this client, their car entries, what is refused, and the signal
// heads set later on the signal system.

#include "tarvelo/viewer/scenes/signals/snapshot_application.h"

#include "network_builder.h"
#include "signal_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace tarvelo::viewer {
namespace {

// The builder is local and goes away on return, so the network must not depend on it; each test
// gets a network of its own and may set branches freely.
std::unique_ptr<simulation::TrackNetwork> points() {
  simulation::testing::NetworkBuilder b;
  return simulation::testing::points(b);
}

// An absent hand brake is a case of its own, different from a fraction of 0, so the default is no
// value. The id of 77 comes back later as the uid of the car entry.
net::TrainCar car(std::u16string reference, std::optional<float> hand_brake = std::nullopt,
                  uint32_t flags = 0) {
  net::TrainCar c;
  c.reference = std::move(reference);
  c.length = 20;
  c.hand_brake = hand_brake;
  c.flags = flags;
  c.id = 77;
  return c;
}

// Builds a train of one engine car with flags 3. The flag placed gives it a position, without
// which it cannot be put on the track, and yours gives it an assignment, which makes it a
// candidate for the driven role.
net::TrainRecord train(uint32_t id, bool placed, bool yours) {
  net::TrainRecord t;
  t.id = id;
  t.cars.push_back(car(u"Stock/Loco.ENG", std::nullopt, 3));
  if (placed) {
    net::TrainPosition p;
    p.node = 2;
    p.offset = 10;
    t.position = p;
  }
  if (yours) t.assignment = net::TrainAssignment{true, 0, 0, 0};
  return t;
}

TEST(SnapshotApplication, JunctionReportCountsWhatDoesNotFit) {
  const auto network = points();
  net::Snapshot snapshot;
  // The same junction is set ten times, with branches 0 and 1 in turn. The report says 10 set, so
  // it counts records and not distinct junctions.
  for (int k = 0; k < 10; ++k) snapshot.junctions.push_back({2, static_cast<uint32_t>(k % 2), false});
  // The bad record sits fourth, so the seven good ones of the loop that follow it prove that one
  // misfit does not stop the rest. Indexes in the snapshot start at 0 and nodes at 1, which is why
  // index 41 is reported as node 42.
  snapshot.junctions.insert(snapshot.junctions.begin() + 3, {41, 0, false});
  // A junction that exists, asked for branch 5, is the second misfit. The report counts it but
  // gives the reason of the first one only.
  snapshot.junctions.push_back({2, 5, false});
  PendingTrains pending;
  pending.trains.resize(1);
  pending.source = "earlier";
  ::testing::internal::CaptureStdout();
  apply_snapshot(snapshot, *network, pending);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "snapshot: 10 junctions set, 2 do not fit (junction index 41: node 42 is no junction)\n"
            "snapshot: 0 of 0 trains to put on the track\n");
  EXPECT_EQ(pending.trains.size(), 1u) << "an empty list leaves the pending trains";
  EXPECT_EQ(pending.source, "earlier");

  // The first two records both fit, so the line ends after the count, with no part about misfits.
  snapshot.junctions.resize(2);
  ::testing::internal::CaptureStdout();
  report_snapshot_result("junctions set", simulation::apply_junctions(*network, snapshot.junctions));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "snapshot: 2 junctions set\n");
}

TEST(SnapshotApplication, TrainsThatFitAndTheFirstAssignedOneDriven) {
  const auto network = points();
  net::Snapshot snapshot;
  // Train 4 is assigned but has no position, 5 and 6 are assigned and fit, and 7 fits only until
  // its second car is added below. The driven role must therefore skip 4 and go to 5.
  snapshot.trains = {train(4, false, true), train(5, true, true), train(6, true, true),
                     train(7, true, false)};
  // One refused car drops the whole train, though its first car is good. Cars are counted from 0
  // in the message, so this one is car 1.
  snapshot.trains[3].cars.push_back(car(u"..\\..\\secret.wag"));
  PendingTrains pending;
  ::testing::internal::CaptureStdout();
  apply_snapshot(snapshot, *network, pending);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "snapshot: 0 junctions set\n"
            "snapshot: train 4: no position\n"
            "snapshot: train 7: car 1: the car reference is refused\n"
            "snapshot: 2 of 4 trains to put on the track\n");
  ASSERT_EQ(pending.trains.size(), 2u);
  EXPECT_EQ(pending.source, "snapshot");
  EXPECT_EQ(pending.trains[0].role, kRoleDriven) << "the first assigned train that fits";
  // Train 6 is assigned as well, but only one train is driven, so it stands.
  EXPECT_EQ(pending.trains[1].role, kRoleStanding);
  EXPECT_EQ(pending.trains[0].name, "train 5");
  ASSERT_TRUE(pending.trains[0].front);
  // The reference "Stock/Loco.ENG" is split into the folder and the file name without its
  // extension. The extension makes the car an engine, here in capitals.
  const formats::ConsistDefinition::Entry& e = pending.trains[0].cars.at(0);
  EXPECT_TRUE(e.engine);
  EXPECT_EQ(e.folder, "Stock");
  EXPECT_EQ(e.file, "Loco");
  EXPECT_EQ(e.uid, 77);
  EXPECT_TRUE(e.flip && e.cold);
  EXPECT_FALSE(e.has_hand_brake_percent);
}

TEST(SnapshotApplication, HandBrakeFractions) {
  struct Case {
    std::optional<float> fraction;
    bool has;
    float percent;
  };
  // A finite fraction is clamped to 0..1 and then becomes a percentage: 1.5 gives 100 and -2 gives
  // 0, both still present. NaN and infinity count as no value, so infinity is not clamped to 100.
  for (const Case& c :
       {Case{0.5f, true, 50}, Case{1.5f, true, 100}, Case{-2.0f, true, 0},
        Case{std::numeric_limits<float>::quiet_NaN(), false, 0},
        Case{std::numeric_limits<float>::infinity(), false, 0}, Case{std::nullopt, false, 0}}) {
    net::TrainRecord t;
    t.cars.push_back(car(u"a/b.wag", c.fraction));
    const auto cars = snapshot_cars(t, nullptr);
    ASSERT_TRUE(cars);
    EXPECT_EQ(cars->at(0).has_hand_brake_percent, c.has) << (c.fraction ? *c.fraction : -99);
    EXPECT_FLOAT_EQ(cars->at(0).hand_brake_percent, c.percent);
  }
  // These climb out at the start, begin at a root, name a drive, or climb out halfway:
  // a\..\..\y.wag enters one folder and leaves two.
  for (const char16_t* refused : {u"../x/y.wag", u"/abs/y.wag", u"C:\\x\\y.wag", u"a\\..\\..\\y.wag"}) {
    net::TrainRecord t;
    t.cars.push_back(car(refused));
    std::string error;
    EXPECT_FALSE(snapshot_cars(t, &error)) << net::utf16_to_utf8(refused);
    EXPECT_EQ(error, "car 0: the car reference is refused");
  }
}

TEST(SnapshotApplication, SignalHeadsSetOnTheSystemAndReported) {
  testing::SignalLine line;
  simulation::SignalSystem& system = *line.view->system;
  net::Snapshot snapshot;
  // Known and unknown items alternate, so heads 1 and 3 must be set in spite of the misfits
  // between them. Only item 999, the first misfit, is named in the report.
  for (const uint32_t item : {system.heads[1].track_item, 999u, system.heads[3].track_item, 998u}) {
    net::SignalHeadRecord head;
    head.signal_item = item;
    head.values = {6.0f, -2.0f, 0.0f, 0.0f, 0.0f};
    snapshot.signal_heads.push_back(head);
  }
  ::testing::internal::CaptureStdout();
  apply_snapshot_signal_heads(snapshot, system);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "snapshot: 2 signal heads set, 2 do not fit (signal item 999: no head)\n");
  for (const uint32_t head : {1u, 3u}) {
    const simulation::SignalOverride* forced = system.forced_state(head);
    ASSERT_TRUE(forced) << head;
    EXPECT_TRUE(forced->has_aspect);
    EXPECT_EQ(forced->aspect, 6);
  }
  // A head that the snapshot does not mention gets no forced state.
  EXPECT_FALSE(system.forced_state(0));
}

}  // namespace
}  // namespace tarvelo::viewer
