// The server's world carried in and ours carried out: junction and signal-head records, server
// trains placed on the track, labels and car references, and a local train's position record.
#include "tarvelo/simulation/net/network_edits.h"

#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvelo::simulation {
namespace {

using testing::NetworkBuilder;
using testing::points;

// Records number junctions from 0 while the network's nodes count from 1, so number 2 means node
// 3.
net::JunctionRecord junction(uint32_t number, uint32_t branch) { return {number, branch, false}; }

TEST(NetworkEdits, JunctionRecordsSetWhatTheyMayAndReportTheRest) {
  NetworkBuilder b;
  const auto net = points(b);
  net->occupy_junction(3, 7);
  // Every record here has to be refused, and one refusal must not stop the next. Messages keep the
  // order of the records. The last record shows that 1 is added in more than 32 bits: it names
  // node 4294967296 instead of wrapping round to node 0.
  const std::vector<net::JunctionRecord> records{junction(41, 0), junction(2, 1), junction(2, 5),
                                                 junction(42, 1), junction(UINT32_MAX, 0)};
  const EditReport report = apply_junctions(*net, records);
  EXPECT_EQ(report.applied, 0u);
  EXPECT_EQ(report.messages,
            (std::vector<std::string>{"junction index 41: node 42 is no junction",
                                      "junction 3 would not move (occupied or held)",
                                      "junction 3: no branch 5", "junction 43: no branch 1",
                                      "junction index 4294967295: node 4294967296 is no junction"}));
  EXPECT_EQ(net->junction(3)->branch, 0u);
  // The single-record call moves the points in spite of holder 7, where the batch call refused the
  // very same record.
  EXPECT_TRUE(apply_junction_setting(*net, junction(2, 1))) << "the server's setting wins";
  EXPECT_EQ(net->junction(3)->branch, 1u);
  EXPECT_TRUE(net->junction(3)->occupied) << "occupancy stays";
  // Forcing overrides occupancy only: a branch the points lack and a node that is no junction are
  // still refused.
  EXPECT_FALSE(apply_junction_setting(*net, junction(2, 2)));
  EXPECT_FALSE(apply_junction_setting(*net, junction(41, 0)));
  net->release_junction(3, 7);
  // With the occupant gone the batch call takes the record it refused before. Junction 43 accepts
  // branch 0, though it had no branch 1.
  EXPECT_EQ(apply_junctions(*net, std::vector{junction(2, 1), junction(42, 0)}).applied, 2u);
}

TEST(NetworkEdits, PointsMovedUnderATrainLetItStepOn) {
  NetworkBuilder b;
  const auto net = points(b);
  const formats::WagonDefinition wagon = testing::make_wagon(40000, 20);
  Train train(testing::specs(wagon, 2), TrainSettings{});
  // The front stands 10 m into node 4 and two 20 m wagons trail behind it, so the rear is 30 m
  // back beyond the points, at 70 m on node 2. That straddling is what occupies junction 3.
  ASSERT_TRUE(train.put_on_track(net.get(), 4, 10, true));
  ASSERT_TRUE(net->junction(3)->occupied);
  // A negative speed runs the train rear first, so the front has 10 m to cover before it meets the
  // points thrown beneath the train.
  train.add_speed(-5);
  EXPECT_TRUE(apply_junction_setting(*net, junction(2, 1)));
  for (int i = 0; i < 200; ++i) train.step();
  ASSERT_TRUE(train.front().has_value());
  EXPECT_EQ(train.front()->node, 2u) << "the train ran back through the points";
}

// Members are destroyed in reverse order, so the system goes before the network it was built on.
// Keep the network declared first.
struct Signals {
  std::unique_ptr<TrackNetwork> network;
  std::unique_ptr<SignalSystem> system;
  uint32_t twin = 0, lone = 0;
};

// Two heads on one signal item, one head on another.
Signals signals() {
  Signals s;
  NetworkBuilder b;
  // The items go into the builder before points(b) makes the network from it.
  s.twin = b.signal_item(2, 50, "any");
  s.lone = b.signal_item(4, 50, "any");
  s.network = points(b);
  std::vector<formats::WorldObjectPlacement> placements(2);
  for (auto& p : placements) p.kind = formats::kWorldSignal;
  // The lone item is made second but placed first, so the order of placements differs from the
  // order in which the items were made.
  placements[0].signal_units = {{0, s.lone}};
  placements[1].signal_units = {{0, s.twin}, {1, s.twin}};
  s.system = std::make_unique<SignalSystem>(*s.network, std::make_shared<formats::SignalConfig>(),
                                            std::make_shared<formats::SignalScriptFile>(), placements);
  return s;
}

// Of the five values the tests pin down three: the first gives the aspect, the second the draw
// state and the last the speed.
net::SignalHeadRecord head_record(uint32_t item, std::array<float, 5> values) { return {item, 0, values}; }

TEST(NetworkEdits, SignalHeadRecordsForceEveryHeadOfTheirItem) {
  Signals s = signals();
  ASSERT_EQ(s.system->heads.size(), 3u);
  // The index pairs an item with a head, one entry per head, so the twin item appears twice. Its
  // sorted order keeps the entries of one item together.
  const auto index = signal_item_index(*s.system);
  ASSERT_EQ(index.size(), 3u);
  EXPECT_TRUE(std::is_sorted(index.begin(), index.end()));

  const std::vector<net::SignalHeadRecord> records{head_record(s.twin, {8.0f, 2.7f, 0, 0, 11.5f}),
                                                   head_record(17, {1, 1, 0, 0, 0})};
  // The count is of records, not heads: the twin record forces two heads and still counts once.
  const EditReport report = apply_signal_heads(*s.system, records);
  EXPECT_EQ(report.applied, 1u);
  EXPECT_EQ(report.messages, std::vector<std::string>{"signal item 17: no head"});
  for (const auto& [item, head] : index) {
    const SignalOverride* o = s.system->forced_state(head);
    if (item != s.twin) {
      EXPECT_EQ(o, nullptr);
      continue;
    }
    ASSERT_NE(o, nullptr);
    EXPECT_FALSE(o->has_aspect) << "8.0 is no aspect";
    EXPECT_FALSE(o->has_mode);
    EXPECT_TRUE(o->has_draw_state);
    // Fractions are cut off, not rounded, so 2.7 gives draw state 2.
    EXPECT_EQ(o->draw_state, 2);
    EXPECT_EQ(o->speed, 11.5f);
  }

  EXPECT_FALSE(apply_signal_head(index, *s.system, head_record(17, {})));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each value is judged alone. 7.9 truncates to aspect 7, the highest accepted here, while 3e9
  // exceeds the signed 32-bit maximum of 2147483647 and NaN is no speed. The record still applies
  // through its aspect. The range has to be tested before the conversion, since converting a float
  // that does not fit is undefined in C++.
  EXPECT_TRUE(apply_signal_head(index, *s.system, head_record(s.lone, {7.9f, 3e9f, 0, 0, nan})));
  uint32_t lone_head = 0;
  for (const auto& [item, head] : index)
    if (item == s.lone) lone_head = head;
  const SignalOverride* o = s.system->forced_state(lone_head);
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(o->has_aspect);
  EXPECT_EQ(o->aspect, 7);
  EXPECT_FALSE(o->has_draw_state) << "beyond 32 bits";
  EXPECT_FALSE(o->has_speed);
  // A second record for the same head replaces the first, taking the aspect from 7 to 0.
  apply_signal_head(index, *s.system, head_record(s.lone, {-0.5f, -1e30f, 0, 0, 0}));
  EXPECT_TRUE(s.system->forced_state(lone_head)->has_aspect) << "-0.5 truncates to 0";
  EXPECT_EQ(s.system->forced_state(lone_head)->aspect, 0);
  EXPECT_FALSE(s.system->forced_state(lone_head)->has_draw_state);
}

net::TrainCar car(std::u16string reference, float length, uint16_t traction = 0) {
  net::TrainCar c;
  c.reference = std::move(reference);
  c.length = length;
  c.traction = traction;
  return c;
}

// The position's own car list stays empty, so placement has to work from the car lengths.
// Direction 0 faces rising offsets and 1 falling ones.
net::TrainRecord server_train(uint32_t node, float offset, uint8_t direction, std::vector<float> lengths) {
  net::TrainRecord t;
  t.id = 9;
  for (const float l : lengths) t.cars.push_back(car(u"a/b.wag", l));
  net::TrainPosition p;
  p.node = node;
  p.offset = offset;
  p.direction = direction;
  t.position = p;
  return t;
}

TEST(NetworkEdits, ServerTrainsArePlacedFromTheirRear) {
  NetworkBuilder b;
  const auto net = points(b);
  std::string error;
  // Clearing the text first keeps a message from an earlier case from passing for this one's.
  const auto placed = [&](const net::TrainRecord& t) {
    error.clear();
    return place_train_at(*net, t, &error);
  };
  // The record gives the rear and the result is the front: 10 + 20 + 30 = 60.
  EXPECT_EQ(placed(server_train(2, 10, 0, {20, 30})), (TrackLocation{2, 60, true}));
  EXPECT_EQ(placed(server_train(2, 100.4f, 0, {})), (TrackLocation{2, 100, true}))
      << "held at the node's end";
  // Facing falling offsets, the front lies below the rear: 90 - 20 = 70.
  EXPECT_EQ(placed(server_train(4, 90, 1, {20})), (TrackLocation{4, 70, false}));
  // The front would be at 110 on a node of 100 m, so it lands 10 m into node 4. The points
  // themselves add no length.
  EXPECT_EQ(placed(server_train(2, 90, 0, {20})), (TrackLocation{4, 10, true})) << "over the points";
  net::TrainRecord listed = server_train(2, 0, 0, {20, 30});
  // Listed distances win over summed lengths. They run from the rear to a car's middle, so the
  // front is 35 + 20 / 2 = 45, not the 50 that the lengths alone would give.
  listed.position->cars = {{35, 0, 0}, {10, 0, 0}};
  EXPECT_EQ(placed(listed), (TrackLocation{2, 45, true})) << "the first car's distance and half its length";

  // An offset 0.4 m past the end was held at the end above, but 0.6 m past either end is refused.
  // NaN needs care because its comparisons are false. The last two cases run out of track at -10
  // and 110 m.
  struct Case {
    net::TrainRecord train;
    const char* error;
  } cases[] = {
      {net::TrainRecord{}, "no position"},
      {server_train(3, 0, 0, {}), "node 3 is no vector node"},
      {server_train(99, 0, 0, {}), "node 99 is no vector node"},
      {server_train(2, 100.6f, 0, {}), "offset 100.599998 is off node 2"},
      {server_train(2, -0.6f, 0, {}), "offset -0.600000 is off node 2"},
      {server_train(2, std::numeric_limits<float>::quiet_NaN(), 0, {}), "offset nan is off node 2"},
      {server_train(2, 10, 0, {std::numeric_limits<float>::infinity()}), "car length inf is out of range"},
      {server_train(2, 10, 0, {-4}), "car length -4.000000 is out of range"},
      {server_train(2, 10, 1, {20}), "the track ends before the train's front"},
      {server_train(4, 50, 0, {60}), "the track ends before the train's front"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(placed(c.train)) << c.error;
    EXPECT_EQ(error, c.error);
  }
  EXPECT_FALSE(place_train_at(*net, net::TrainRecord{}));
}

TEST(NetworkEdits, LabelsAndCarReferences) {
  net::TrainRecord t;
  t.id = 12;
  EXPECT_EQ(train_label(t), "train 12");
  // An empty name and a number of 0 count as absent, so the label falls back to the id. Otherwise
  // the name comes first, then the number.
  t.names = net::TrainNames{u"", u"notes"};
  t.assignment = net::TrainAssignment{false, 0, 0, 0};
  EXPECT_EQ(train_label(t), "train 12");
  t.assignment->number = 104;
  EXPECT_EQ(train_label(t), "104");
  // The name ends in half a surrogate pair, which UTF-8 cannot carry, so the replacement character
  // U+FFFD stands in for it.
  t.names->name = u"Экспресс \xD800";
  EXPECT_EQ(train_label(t), "Экспресс \xEF\xBF\xBD");

  // Either slash separates, and the first part is the folder. An eng or wag ending decides the
  // kind in any case of letters, and traction counts only without an ending. Absolute paths, dot
  // parts, drive letters and control characters give an empty name. An empty folder alone is no
  // refusal, as plain.eng shows.
  struct Case {
    std::u16string reference;
    uint16_t traction;
    const char *folder, *name;
    bool engine;
  } cases[] = {
      {u"VL80/vl80k.ENG", 0, "VL80", "vl80k", true},
      {u"Wagons/box.wag", 1, "Wagons", "box", false},
      {u"Wagons\\box", 1, "Wagons", "box", true},
      {u"Wagons\\box", 0, "Wagons", "box", false},
      {u"plain.eng", 0, "", "plain", true},
      {u"a/b/c.d.eng", 0, "a", "b\\c", false},
      {u"../etc/passwd", 0, "", "", false},
      {u"a/./b.wag", 0, "", "", false},
      {u"a/../../b.wag", 0, "", "", false},
      {u"/abs/b.wag", 0, "", "", false},
      {u"\\abs\\b.wag", 0, "", "", false},
      {u"C:/x/b.wag", 0, "", "", false},
      {u"a/b\x01.wag", 0, "", "", false},
      {u"", 0, "", "", false},
  };
  for (const Case& c : cases) {
    const CarReference r = split_car_reference(car(c.reference, 10, c.traction));
    EXPECT_EQ(r.folder, c.folder) << c.name;
    EXPECT_EQ(r.name, c.name);
    EXPECT_EQ(r.is_engine, c.engine) << c.folder << "\\" << c.name;
  }
}

TEST(NetworkEdits, ALocalTrainsRearRecordPlacesItsFrontAgain) {
  NetworkBuilder b;
  const auto net = points(b);
  const formats::WagonDefinition engine = testing::make_engine(60000, 17.5f);
  const formats::WagonDefinition wagon = testing::make_wagon(40000, 13.25f);
  for (const bool forward : {true, false}) {
    Train train(testing::specs({&engine, &wagon, &wagon}), TrainSettings{});
    // The train is 17.5 + 2 * 13.25 = 44 m long, so both ways round it lies across the points: the
    // rear is at 86 m on node 2 or at 14 m on node 4.
    ASSERT_TRUE(train.put_on_track(net.get(), forward ? 4 : 2, forward ? 30 : 70, forward));
    const auto rear = snapshot_train_rear(train);
    ASSERT_TRUE(rear);
    EXPECT_EQ(rear->direction, forward ? 0 : 1);
    ASSERT_EQ(rear->cars.size(), 3u);
    // The last car's distance is half its own length, as distances start at the rear.
    EXPECT_NEAR(rear->cars[2].distance, 13.25 / 2, 1e-9);
    net::TrainRecord record;
    record.position = rear;
    for (const auto* w : {&engine, &wagon, &wagon}) record.cars.push_back(car(u"x/y.wag", w->length));
    const auto front = place_train_at(*net, record);
    ASSERT_TRUE(front);
    EXPECT_EQ(front->node, train.front()->node);
    EXPECT_NEAR(front->offset, train.front()->offset, 1e-3);
    EXPECT_EQ(front->forward, train.front()->forward);
  }
  // A train never put on the track has no rear to record.
  Train off(testing::specs({&wagon}), TrainSettings{});
  EXPECT_FALSE(snapshot_train_rear(off));
}

}  // namespace
}  // namespace tarvelo::simulation
