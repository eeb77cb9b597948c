// A read snapshot's trains view buffers the snapshot keeps: records copied or moved out of it, and
// the snapshot itself moved, copied or read into again, keep every car, position and text.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "tarvelo/net/message_table.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/net/train_messages.h"

namespace tarvelo::net {
namespace {

// Three trains with references and names longer than a short text, cars, positions and rest bytes.
Snapshot built_snapshot() {
  Snapshot s;
  s.started = s.ended = true;
  for (std::uint32_t id = 1; id <= 3; ++id) {
    TrainRecord t;
    t.id = id;
    for (std::uint32_t c = 0; c < id + 1; ++c) {
      TrainCar car;
      car.reference = u"Folder" + std::u16string(1, char16_t(u'0' + id)) + u"/a rather long car name.wag";
      car.id = 100 * id + c;
      car.length = 10.0f + float(c);
      if (c == 0) car.hand_brake = 0.25f;
      if (c == 1) car.rest = {1, 2, 3};
      t.cars.push_back(car);
    }
    t.position = TrainPosition{};
    for (std::uint32_t c = 0; c <= id; ++c) t.position->cars.push_back({5.0 + c, 1.0f, 0.0f});
    t.names =
        TrainNames{u"A train name beyond any short buffer " + std::u16string(1, char16_t(u'a' + id)), u""};
    s.trains.push_back(std::move(t));
  }
  return s;
}

const Bytes& bytes() {
  static const Bytes b = write_snapshot(built_snapshot());
  return b;
}

void expect_train(const TrainRecord& t, std::uint32_t id) {
  SCOPED_TRACE(id);
  ASSERT_EQ(t.cars.size(), id + 1);
  EXPECT_EQ(t.cars[0].reference.view(),
            u"Folder" + std::u16string(1, char16_t(u'0' + id)) + u"/a rather long car name.wag");
  EXPECT_EQ(t.cars[0].hand_brake, 0.25f);
  EXPECT_EQ(t.cars[1].rest, (Bytes{1, 2, 3}));
  EXPECT_EQ(t.cars[id].id, 100 * id + id);
  ASSERT_TRUE(t.position);
  ASSERT_EQ(t.position->cars.size(), id + 1);
  EXPECT_EQ(t.position->cars[id].distance, 5.0 + id);
  ASSERT_TRUE(t.names);
  EXPECT_EQ(t.names->name.view(),
            u"A train name beyond any short buffer " + std::u16string(1, char16_t(u'a' + id)));
}

TEST(SnapshotBuffers, ReadRecordsViewTheSnapshotsBuffersAndWriteTheSameBytes) {
  const Snapshot s = read_snapshot(bytes());
  ASSERT_EQ(s.trains.size(), 3u);
  for (std::uint32_t id = 1; id <= 3; ++id) expect_train(s.trains[id - 1], id);
  EXPECT_TRUE(s.trains[0].cars.pooled());
  EXPECT_TRUE(s.trains[0].cars[0].reference.pooled());
  EXPECT_TRUE(s.trains[0].position->cars.pooled());
  EXPECT_TRUE(s.trains[0].names->name.pooled());
  EXPECT_EQ(write_snapshot(s), bytes());
}

TEST(SnapshotBuffers, RecordsCopiedOrMovedOutOutliveTheSnapshot) {
  TrainRecord copied, moved;
  std::vector<TrainRecord> taken;
  {
    Snapshot s = read_snapshot(bytes());
    copied = s.trains[0];
    moved = std::move(s.trains[1]);
    taken.push_back(std::move(s.trains[2]));
    TrainCar car = s.trains[0].cars[1];
    s.trains[0].cars[1] = TrainCar{};  // a copy owns its text and bytes
    EXPECT_EQ(car.reference.view(), copied.cars[1].reference.view());
    EXPECT_FALSE(car.reference.pooled());
  }
  EXPECT_FALSE(copied.cars.pooled());
  EXPECT_FALSE(moved.position->cars.pooled());
  EXPECT_FALSE(taken[0].names->name.pooled());
  expect_train(copied, 1);
  expect_train(moved, 2);
  expect_train(taken[0], 3);
  Snapshot again = built_snapshot();
  again.trains = {copied, moved, taken[0]};
  EXPECT_EQ(write_snapshot(again), bytes());
}

TEST(SnapshotBuffers, TheSnapshotMovedOrCopiedKeepsItsTrains) {
  auto read = std::make_unique<Snapshot>(read_snapshot(bytes()));
  Snapshot moved = std::move(*read);
  Snapshot copy = moved;
  read.reset();
  EXPECT_EQ(write_snapshot(moved), bytes());
  Snapshot assigned;
  assigned = std::move(moved);
  moved = Snapshot{};
  EXPECT_EQ(write_snapshot(assigned), bytes());
  EXPECT_EQ(write_snapshot(copy), bytes());
  EXPECT_FALSE(copy.trains[0].cars.pooled());
  // The copy, read into again, views buffers of its own.
  read_snapshot(bytes(), copy);
  EXPECT_TRUE(copy.trains[0].cars.pooled());
  assigned = Snapshot{};
  EXPECT_EQ(write_snapshot(copy), bytes());
}

// Growing a viewing list copies it; the runs of the trains beside it stay as they were.
TEST(SnapshotBuffers, ChangingAListsSizeLeavesTheOthersAlone) {
  Snapshot s = read_snapshot(bytes());
  s.trains[0].cars.push_back(s.trains[0].cars[0]);
  s.trains[1].position->cars.resize(1);
  s.trains[2].cars.erase(s.trains[2].cars.begin());
  EXPECT_FALSE(s.trains[0].cars.pooled());
  ASSERT_EQ(s.trains[0].cars.size(), 3u);
  EXPECT_EQ(s.trains[0].cars[2].reference.view(), s.trains[0].cars[0].reference.view());
  EXPECT_EQ(s.trains[1].position->cars.size(), 1u);
  EXPECT_EQ(s.trains[2].cars.size(), 3u);
  EXPECT_EQ(s.trains[2].cars[0].id, 301u);
  EXPECT_EQ(s.trains[1].cars.size(), 3u);
  EXPECT_TRUE(s.trains[1].cars.pooled());
  EXPECT_EQ(s.trains[1].position->cars[0].distance, 5.0);
  // The grown snapshot read into again is the snapshot of the bytes once more.
  read_snapshot(bytes(), s);
  for (std::uint32_t id = 1; id <= 3; ++id) expect_train(s.trains[id - 1], id);
}

// Streams holding more trains, cars or texts than their size suggests, each train's position and
// names coming before the next train: the list and the buffers grow under records that view them.
TEST(SnapshotBuffers, StreamsBeyondWhatTheirSizeSuggestsGrowUnderTheRecordsRead) {
  struct Shape {
    const char* more;
    std::uint32_t cars;
    std::size_t reference_units;
  };
  for (const Shape& shape : {Shape{"trains", 1, 0}, Shape{"cars", 8, 0}, Shape{"texts", 2, 400}}) {
    SCOPED_TRACE(shape.more);
    Snapshot built;
    Writer w;
    for (std::uint32_t id = 1; id <= 100; ++id) {
      TrainRecord t;
      t.id = id;
      t.cars.resize(shape.cars);
      for (TrainCar& car : t.cars)
        car.reference = std::u16string(shape.reference_units, char16_t(u'a' + id % 26));
      w.package(tag::kTrainAdd, encode_train_add_body(t));
      t.position = TrainPosition{};
      t.position->node = id;
      t.position->cars.resize(shape.cars);
      for (std::size_t c = 0; c < shape.cars; ++c) t.position->cars[c].distance = double(c);
      w.package(tag::kTrainPos, encode_train_pos(id, *t.position));
      t.names = TrainNames{u"train " + std::u16string(1, char16_t(u'a' + id % 26)), u""};
      w.package(tag::kTrainNames, encode_train_names({id, *t.names}));
      built.trains.push_back(std::move(t));
    }
    const Bytes stream = w.take();
    Snapshot s = read_snapshot(stream);
    for (const char* read : {"fresh", "into the one before"}) {
      SCOPED_TRACE(read);
      ASSERT_TRUE(s.errors.empty()) << s.errors[0];
      ASSERT_EQ(s.trains.size(), built.trains.size());
      EXPECT_TRUE(s.trains[0].cars.pooled());
      EXPECT_TRUE(s.trains[0].position->cars.pooled());
      EXPECT_TRUE(s.trains[0].names->name.pooled());
      EXPECT_EQ(write_snapshot(s), write_snapshot(built));
      read_snapshot(stream, s);
    }
  }
}

// An empty text before a long one: nothing is read for the empty one.
TEST(SnapshotBuffers, AnEmptyNameBeforeLongNotesReadsAsEmpty) {
  TrainRecord t;
  t.id = 4;
  const TrainNames names{u"", u"notes long enough to fill more than one short block of text"};
  Writer w;
  w.package(tag::kTrainAdd, encode_train_add_body(t));
  w.package(tag::kTrainNames, encode_train_names({4, names}));
  const Snapshot s = read_snapshot(w.take());
  ASSERT_TRUE(s.errors.empty()) << s.errors[0];
  ASSERT_TRUE(s.trains.at(0).names);
  EXPECT_TRUE(s.trains[0].names->name.empty());
  EXPECT_EQ(s.trains[0].names->notes.view(), names.notes.view());
}

// A car list that claims more than its body holds, with a text beyond every estimate: refused,
// and the trains after it read whole.
TEST(SnapshotBuffers, ABrokenTrainOutgrowingTheEstimatesTakesNothingFromTheOthers) {
  TrainRecord big;
  big.id = 9;
  big.cars.resize(1);
  big.cars[0].reference = std::u16string(300, u'x');
  Bytes broken = encode_train_add_body(big);
  broken[23] = 5;  // five cars claimed, one there
  Writer w;
  w.package(tag::kTrainAdd, broken);
  w.bytes(bytes());
  const Snapshot s = read_snapshot(w.take());
  ASSERT_EQ(s.errors.size(), 1u);
  EXPECT_EQ(s.errors[0], "0x4607 train_add at byte 0: a broken train");
  ASSERT_EQ(s.trains.size(), 3u);
  for (std::uint32_t id = 1; id <= 3; ++id) expect_train(s.trains[id - 1], id);
}

}  // namespace
}  // namespace tarvelo::net
