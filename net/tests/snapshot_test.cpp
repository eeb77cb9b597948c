// Snapshots: files of the independent Python coder read and written back byte for byte, other
// orders read to the same records, and every refusal as its error line.

#include <gtest/gtest.h>

#include <algorithm>

#include "tarvelo/net/message_table.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/test_support/files.h"
#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"

namespace tarvelo::net {
namespace {

// Runs the Python coder once per test process and returns one of the files it wrote. Both statics
// are set up on the first call, the folder before the run because the command names its path. The
// exit code is kept and checked again on later calls, so a failed run shows up in each test that
// asks for a file.
Bytes python_snapshot(const char* name) {
  static test_support::TempDir dir("net-snapshot");
  static const int made = test_support::run(
      "python3 " + test_support::quote(test_support::source_dir() + "/net/tests/tools/make_snapshot.py") +
      " " + test_support::quote(dir.path()));
  EXPECT_EQ(made, 0);
  const std::string s = test_support::read_file(dir / name);
  return Bytes(s.begin(), s.end());
}

// Builds a byte stream from tag and body pairs, in the order given and with no check that they
// make sense together, so tests can place broken or repeated packages where they like. A package
// takes a 6-byte header plus its body: {kPause, {1}} is 7 bytes long. The byte offsets in the
// expected error lines are sums of these lengths. The result can also serve as the body of a list
// package, as the junction list below does.
Bytes stream(std::initializer_list<std::pair<std::uint16_t, Bytes>> packages) {
  Writer w;
  for (const auto& [tag, body] : packages) w.package(tag, body);
  return w.take();
}

TEST(Snapshot, PythonFileInTheWritersOrderComesBackByteForByte) {
  const Bytes file = python_snapshot("full.bin");
  // An empty file would read without errors, so the test stops here instead of failing on the
  // records below.
  ASSERT_FALSE(file.empty());
  const Snapshot s = read_snapshot(file);
  EXPECT_EQ(s.errors, std::vector<std::string>{});
  EXPECT_TRUE(s.started);
  EXPECT_TRUE(s.ended);
  EXPECT_EQ(s.time, 45296.4f);
  ASSERT_EQ(s.junctions.size(), 3u);
  EXPECT_EQ(s.junctions[2].node, 11u);
  EXPECT_TRUE(s.junctions[2].locked);
  ASSERT_EQ(s.signal_heads.size(), 3u);
  EXPECT_EQ(s.signal_heads[1].head, 1);
  EXPECT_EQ(s.signal_heads[0].values[0], 2.9f);
  ASSERT_EQ(s.substations.size(), 2u);
  EXPECT_EQ(s.substations[0].flags, 3u);
  ASSERT_EQ(s.phase_voltages.size(), 2u);
  EXPECT_EQ(s.phase_voltages[0].voltages, (std::vector<float>{25000.0f, 24900.0f}));
  // A substation with no voltages still gives a record; it is not dropped for being empty.
  EXPECT_TRUE(s.phase_voltages[1].voltages.empty());
  ASSERT_EQ(s.section_sources.size(), 2u);
  EXPECT_EQ(s.section_sources[0].source, -1);
  ASSERT_EQ(s.piece_supplies.size(), 1u);
  EXPECT_EQ(s.piece_supplies[0].keep, 1);

  ASSERT_EQ(s.trains.size(), 2u);
  const TrainRecord& t = s.trains[0];
  EXPECT_EQ(t.id, 7u);
  ASSERT_EQ(t.cars.size(), 2u);
  EXPECT_EQ(t.cars[0].reference, u"ВЛ80/ВЛ80.eng");
  EXPECT_EQ(t.cars[0].hand_brake, 0.5f);
  EXPECT_EQ(t.cars[0].rest, (Bytes{1, 2}));
  // The hand brake is optional per car. The first car has one and the second has none, and the
  // write at the end must keep that difference.
  EXPECT_FALSE(t.cars[1].hand_brake);
  ASSERT_TRUE(t.position);
  EXPECT_TRUE(t.forced);
  EXPECT_EQ(t.position->node, 3u);
  ASSERT_EQ(t.position->cars.size(), 2u);
  EXPECT_EQ(t.position->cars[1].distance, 30.0);
  ASSERT_TRUE(t.names);
  EXPECT_EQ(t.names->name, u"Скорый");
  EXPECT_TRUE(t.stands);
  ASSERT_TRUE(t.assignment);
  EXPECT_EQ(t.assignment->number, 2301u);
  ASSERT_TRUE(t.helper_assignment);
  EXPECT_EQ(t.helper_assignment->kind, 3);
  ASSERT_TRUE(t.brakes);
  EXPECT_EQ(t.brakes->main_reservoir, 8.0f);
  ASSERT_TRUE(t.route_left);
  EXPECT_EQ(t.route_left->metres, 1234.5f);
  EXPECT_EQ(t.car_cargo.size(), 2u);
  ASSERT_TRUE(t.derail);
  EXPECT_FALSE(s.trains[1].forced);
  EXPECT_FALSE(s.trains[1].names);

  // A tag the reader does not know is no error: the package is kept with its tag and body, so that
  // writing the snapshot can put it back.
  ASSERT_EQ(s.other_packages.size(), 1u);
  EXPECT_EQ(s.other_packages[0].tag, 0x4634);
  ASSERT_EQ(s.users.size(), 1u);
  EXPECT_EQ(s.users[0].train, 7u);
  ASSERT_EQ(s.players.size(), 1u);
  EXPECT_EQ(s.players[0].x, 100.25f);
  EXPECT_EQ(s.players[0].name[0], 'B');
  EXPECT_EQ(s.host_mark, 1);
  EXPECT_EQ(s.pause, 0);
  // The lookup goes by train id, not by index, and gives a pointer into the snapshot's own list:
  // id 9 is the second record, and id 8, which no train has, gives null.
  EXPECT_EQ(find_snapshot_train(s, 9), &s.trains[1]);
  EXPECT_EQ(find_snapshot_train(s, 8), nullptr);

  // The fields above are samples; this comparison covers the rest, since a value lost or changed
  // in reading would alter the written bytes.
  EXPECT_EQ(write_snapshot(s), file);

  // An unknown package among a train's extras reads cleanly but goes back after the trains.
  const Bytes cargo = python_snapshot("cargo.bin");
  const Snapshot c = read_snapshot(cargo);
  EXPECT_TRUE(c.errors.empty());
  EXPECT_EQ(c.trains.at(0).car_cargo.size(), 1u);
  const Bytes back = write_snapshot(c);
  // The bytes differ because the unknown package changed its place; the equal size shows that
  // nothing was dropped or added on the way.
  EXPECT_NE(back, cargo);
  EXPECT_EQ(back.size(), cargo.size());
}

// Takes the Python file apart, shuffles its packages and expects the writer to restore the
// original bytes. The shuffle may only change orders that carry no meaning. Where records of one
// kind form a list, their order among themselves is part of the result and has to survive.
TEST(Snapshot, OtherOrdersReadToTheSameRecords) {
  const Bytes file = python_snapshot("full.bin");
  const PackageList list = split_packages(file);
  ASSERT_TRUE(list.error.empty());
  // The end first, the players, the world by falling tag, each train with its extras reversed,
  // the unknown one, and the start last.
  std::vector<PackageRef> head, world, trains, rest, tail;
  for (const PackageRef& p : list.packages) {
    switch (p.tag) {
      case tag::kLogin:
        tail.push_back(p);
        break;
      case tag::kSnapshot:
      case tag::kUser:
      case tag::kPlayerPos:
      case tag::kHostMark:
      case tag::kPause:
        // Inserting at the front reverses the file's order, which brings the end package forward.
        // This cannot disturb a list, as the file holds a single user and a single player.
        head.insert(head.begin(), p);
        break;
      case tag::kTime:
      case tag::kJunctions:
      case tag::kSubstation:
      case tag::kPhaseVoltages:
      case tag::kSectionSource:
      case tag::kPieceSupply:
      case tag::kSignals:
        world.push_back(p);
        break;
      case 0x4634:
        rest.push_back(p);
        break;
      default:
        trains.push_back(p);
    }
  }
  // The sort has to be stable: packages with the same tag, such as the two substations, become
  // list entries in the order they arrive, and swapping them would change the written bytes.
  std::stable_sort(world.begin(), world.end(), [](auto& a, auto& b) { return a.tag > b.tag; });
  // Handles one train at a time: the range from first to next is a train_add and the extras up to
  // the following train_add or the end. The train_add itself stays in front, because an extra
  // whose train has not been read yet is refused.
  for (auto first = trains.begin(); first != trains.end();) {
    auto next = std::find_if(first + 1, trains.end(), [](auto& p) { return p.tag == tag::kTrainAdd; });
    // Two car_cargo packages keep their own order.
    std::stable_partition(first + 1, next, [](auto& p) { return p.tag != tag::kCarCargo; });
    // After the partition the cargo packages stand at the end of the range, so the reversal stops
    // at the first of them. Extras A, cargo 1, B, cargo 2 become A, B, cargo 1, cargo 2 and then
    // B, A, cargo 1, cargo 2.
    std::reverse(first + 1, std::find_if(first + 1, next, [](auto& p) { return p.tag == tag::kCarCargo; }));
    first = next;
  }
  Writer w;
  for (const auto* group : {&head, &world, &trains, &rest, &tail})
    for (const PackageRef& p : *group) w.package(p.tag, p.body);
  const Bytes reordered = w.take();
  // Without a real change of order the comparison below would prove nothing new.
  ASSERT_NE(reordered, file);
  const Snapshot s = read_snapshot(reordered);
  EXPECT_TRUE(s.errors.empty());
  EXPECT_EQ(write_snapshot(s), file);
}

TEST(Snapshot, RefusedPackagesGiveTheirLinesAndStayKept) {
  Bytes broken_train = encode_train_add_body(TrainRecord{});
  // One byte left over after a complete train body is enough to refuse it: the body has to be used
  // up exactly.
  broken_train.push_back(0);
  TrainRecord seven;
  seven.id = 7;
  const Bytes train7 = encode_train_add_body(seven);
  {
    // A filler of 1234 bytes puts the broken train at that offset.
    const Snapshot s = read_snapshot(stream({{0x4634, Bytes(1228)}, {tag::kTrainAdd, broken_train}}));
    EXPECT_EQ(s.errors, std::vector<std::string>{"0x4607 train_add at byte 1234: a broken train"});
    ASSERT_EQ(s.other_packages.size(), 2u);
    EXPECT_EQ(s.other_packages[1].body, broken_train);
    EXPECT_TRUE(s.trains.empty());
  }
  TrainPosition at;
  at.node = 1;
  const Bytes pos7 = encode_train_pos(7, at);
  const Bytes pos5 = encode_train_pos(5, at);
  // Changed after pos7 and pos5 were encoded, so only the forced position below carries node 9.
  // Finding node 1 in the train afterwards shows that the second position did not overwrite the
  // first.
  at.node = 9;
  const Snapshot s = read_snapshot(stream({
      {tag::kLogin, {1}},
      {tag::kTrainAdd, train7},  // 41 bytes
      {tag::kTrainAdd, train7},
      {tag::kTrainPos, pos7},
      {tag::kTrainPosForced, encode_train_pos(7, at)},
      {tag::kTrainPos, pos5},
      {tag::kJunctions, stream({{tag::kJunction, encode_junction({1, 0, false})}, {tag::kSignalHead, {}}})},
      {tag::kPause, {0, 1}},
      {tag::kPause, {1}},
      {tag::kPause, {0}},
      {tag::kCarCargo, {7, 0, 0}},
      {tag::kSnapshot, {1}},
  }));
  // Offsets count from the start of the stream, headers included. The login takes 7 bytes and the
  // first train 41, so the second train is at 48; another 41 and the 31 of the first position put
  // the forced one at 120. The three packages without a line here, the first train, its position
  // and the pause of 1, are the accepted ones.
  const std::vector<std::string> expected = {
      "0x4600 login at byte 0: a login with a body inside a snapshot",
      "0x4607 train_add at byte 48: a second train 7",
      "0x462F train_pos_forced at byte 120: a second position",
      "0x4603 train_pos at byte 151: a position for no train",
      "0x4609 junctions at byte 182: a broken junction list",
      "0x4616 pause at byte 209: not a single byte, or a second one",
      "0x4616 pause at byte 224: not a single byte, or a second one",
      "0x461C car_cargo at byte 231: not a package of a snapshot train",
      "0x4608 snapshot at byte 240: the end with a body",
  };
  EXPECT_EQ(s.errors, expected);
  // The two ends differ: a login with a body does not mark the start, while a snapshot package
  // with a body still marks the end, although both are refused and kept.
  EXPECT_FALSE(s.started);
  EXPECT_TRUE(s.ended);
  EXPECT_EQ(s.other_packages.size(), expected.size());
  EXPECT_EQ(s.other_packages[0], (Message{tag::kLogin, {1}}));
  ASSERT_EQ(s.trains.size(), 1u);
  EXPECT_EQ(s.trains[0].position->node, 1u);
  EXPECT_FALSE(s.trains[0].forced);
  // The list is taken whole or not at all: its first entry is a good junction, but the signal head
  // after it discards that one too.
  EXPECT_TRUE(s.junctions.empty());
  EXPECT_EQ(s.pause, 1);
}

TEST(Snapshot, ExtrasFindTheirTrainsAmongMany) {
  // Ids on a wide stride, and extras coming back to front, away from the train just added.
  Writer w;
  const std::uint32_t count = 300;
  for (std::uint32_t i = 0; i < count; ++i) {
    TrainRecord t;
    t.id = i * 4096;
    w.package(tag::kTrainAdd, encode_train_add_body(t));
  }
  // Counts down from 299 to 0. The test comes before the decrement, so the unsigned index does not
  // wrap round inside the body.
  for (std::uint32_t i = count; i-- > 0;)
    w.package(tag::kTrainNames,
              encode_train_names({i * 4096, {std::u16string(1, char16_t(u'a' + i % 26)), u""}}));
  // Ids run from 0 to 299 * 4096, so 300 * 4096 is the first multiple past the last train and
  // these names find no owner.
  w.package(tag::kTrainNames, encode_train_names({4096 * count, {u"none", u""}}));
  TrainRecord again;
  again.id = 4096 * 150;
  w.package(tag::kTrainAdd, encode_train_add_body(again));
  const Snapshot s = read_snapshot(w.take());
  ASSERT_EQ(s.errors.size(), 2u);
  EXPECT_NE(s.errors[0].find("not the names of a snapshot train"), std::string::npos);
  EXPECT_NE(s.errors[1].find("a second train 614400"), std::string::npos);
  ASSERT_EQ(s.trains.size(), count);
  for (std::uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(s.trains[i].id, i * 4096);
    ASSERT_TRUE(s.trains[i].names) << i;
    // The letter follows from the index, 27 giving b for example, so names attached to a
    // neighbouring train would show.
    EXPECT_EQ(s.trains[i].names->name, std::u16string(1, char16_t(u'a' + i % 26)));
  }
}

TEST(Snapshot, EdgesOfTheStream) {
  const Snapshot empty = read_snapshot({});
  EXPECT_TRUE(empty.errors.empty());
  EXPECT_FALSE(empty.started || empty.ended || empty.time);
  EXPECT_TRUE(write_snapshot(empty).empty());

  Snapshot ends;
  ends.started = ends.ended = true;
  // The start and end flags alone decide these two packages; with both unset, as above, nothing is
  // written at all.
  EXPECT_EQ(write_snapshot(ends), stream({{tag::kLogin, {}}, {tag::kSnapshot, {}}}));
  EXPECT_EQ(write_snapshot(ends).size(), 12u);

  Bytes cut = stream({{tag::kLogin, {}}, {tag::kTime, encode_time(43200.0f)}});
  // Three of a header's six bytes: the tag 0x4608, low byte first, and the start of the length.
  // The login takes 6 bytes and the time 6 + 4, so the cut header begins at byte 16. What came
  // before it stays read.
  cut.insert(cut.end(), {0x08, 0x46, 12});
  const Snapshot s = read_snapshot(cut);
  EXPECT_EQ(s.errors, std::vector<std::string>{"a header cut short at byte 16"});
  EXPECT_TRUE(s.started);
  EXPECT_EQ(s.time, 43200.0f);
}

// A snapshot read into again holds what a fresh one would, whatever the one before held: more or
// fewer trains and cars, positions and names that the next does not give, refusals, a cut end.
TEST(Snapshot, ReadingIntoTheSnapshotBeforeGivesTheFreshRecords) {
  TrainRecord seven;
  seven.id = 7;
  seven.cars.resize(3);
  seven.cars[1].reference = u"a reference longer than any short text";
  seven.cars[1].hand_brake = 0.5f;
  TrainPosition at;
  at.node = 1;
  at.cars.resize(3);
  Bytes broken_train = encode_train_add_body(TrainRecord{});
  broken_train.push_back(0);
  Bytes broken_pos = encode_train_pos(7, at);
  // One byte short, so the position is refused and must leave none behind on the train.
  broken_pos.pop_back();
  const Bytes refusals = stream({
      {tag::kTrainAdd, broken_train},
      {tag::kTrainAdd, encode_train_add_body(seven)},
      {tag::kTrainPos, broken_pos},
      {tag::kTrainPos, encode_train_pos(7, at)},
      {tag::kTrainPosForced, encode_train_pos(7, at)},
      {tag::kTrainPos, encode_train_pos(5, at)},
      {tag::kTrainNames, encode_train_names({7, {u"seven", u"notes"}})},
  });
  TrainRecord other = seven;
  other.id = 8;
  other.cars.resize(1);
  // Meant to follow the refusals, which leave train 7 with three cars, a position and names in the
  // first slot. Here that slot gets train 8 with one car, and train 7 comes second, neither with a
  // position, so anything left from before would show.
  const Bytes unpositioned = stream({{tag::kTrainAdd, encode_train_add_body(other)},
                                     {tag::kTrainPos, broken_pos},
                                     {tag::kTrainAdd, encode_train_add_body(seven)}});
  Bytes cut = stream({{tag::kLogin, {}}, {tag::kTime, encode_time(43200.0f)}});
  cut.insert(cut.end(), {0x08, 0x46, 12});
  const Bytes full = python_snapshot("full.bin");
  // The order matters, as each step reads over what the one before left: two trains, one, two,
  // two, then none for the cut and the empty stream, then one and two again.
  const Bytes steps[] = {full, refusals, unpositioned, full, cut, {}, refusals, full};

  Snapshot kept;
  for (const Bytes& bytes : steps) {
    SCOPED_TRACE(bytes.size());
    read_snapshot(bytes, kept);
    const Snapshot fresh = read_snapshot(bytes);
    EXPECT_EQ(kept.errors, fresh.errors);
    EXPECT_EQ(kept.other_packages, fresh.other_packages);
    EXPECT_EQ(kept.trains.size(), fresh.trains.size());
    // The size check above does not stop the test, so the loop keeps to the shorter list.
    for (size_t t = 0; t < std::min(kept.trains.size(), fresh.trains.size()); ++t) {
      EXPECT_EQ(kept.trains[t].position.has_value(), fresh.trains[t].position.has_value()) << t;
      EXPECT_EQ(kept.trains[t].forced, fresh.trains[t].forced) << t;
    }
    EXPECT_EQ(write_snapshot(kept), write_snapshot(fresh));
  }
}

}  // namespace
}  // namespace tarvelo::net
