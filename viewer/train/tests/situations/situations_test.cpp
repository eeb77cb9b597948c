// Situation files and trains put back, at the edges the probe does not reach: the reader's field
// rules, names that would break lines, the folder's listing, trains known by their rear, and
// trains left out of a put-back that forgives missing stock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../train_view_fixture.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/situations/situation_text.h"
#include "tarvelo/viewer/train/text/file_name_safe.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using formats::BrakeShoeKind;
using testing::DemoView;

TEST(Situations, NamesBecomeFileNamesAndOffsetsKeepTheirBits) {
  EXPECT_EQ(file_name_safe("a:b/c"), "a_b_c");
  // Nine characters in, nine underscores out: each is replaced on its own, with no merging of
  // neighbours.
  EXPECT_EQ(file_name_safe("\"*/:<>?\\|"), "_________");
  EXPECT_EQ(file_name_safe("run 2.old \xd0\x9f"), "run 2.old \xd0\x9f");
  // The eight counted bytes, a NUL and d make ten, and ten come out: tab, line feed, escape, DEL,
  // 01 and NUL each turn into one underscore.
  EXPECT_EQ(file_name_safe(std::string("a\tb\nc\x1b\x7f\x01", 8) + std::string(1, '\0') + "d"), "a_b_c____d");
  // A double needs up to 17 significant digits to be read back bit for bit, hence the long text
  // for 0.1; 12.5 and 300 are exact in few digits and stay short. The offset read back is compared
  // for equality, not within a tolerance.
  for (const auto& [offset, text] : {std::pair{12.5, "12.5"}, {0.1, "0.10000000000000001"}, {300.0, "300"}}) {
    EXPECT_EQ(situation_offset_text(offset), text);
    const std::vector<TrainToPlace> read =
        parse_situation(std::string("[train]\nfront=4 ") + situation_offset_text(offset) + " 0\n");
    ASSERT_TRUE(read.at(0).place);
    EXPECT_EQ(read[0].place->offset, offset);
    EXPECT_FALSE(read[0].place->forward);
  }
}

TEST(Situations, TheReaderTakesOnlyWholeFieldsAndKnownKeys) {
  // Mixes both line endings, and follows values that read with ones that do not, to show that a
  // bad line leaves the earlier value standing.
  const std::string text =
      "[train]\r\n"
      "# name=comment\n"
      "Name=wrong case\n"
      "name=a=b\r\n"
      "role=AI\n"
      "front=1 2 1\n"
      "front=3 4.5 1\n"
      "front=5 nan 1\n"
      "front=6 inf 1\n"
      "front=7 1e999 1\n"
      "front=8 -1 x\n"
      "car=F\tW\t1\t1\t17\n"
      "car=F\tW\t0\t2\tx\tdisc\n"
      "car=F\tW\t1\t0\t4294967295\tcast iron,Wooden\textra\n"
      "car=F\tW\t\t\t\t,composite\n"
      "speed=3\n";
  const std::vector<TrainToPlace> trains = parse_situation(text);
  ASSERT_EQ(trains.size(), 1u);
  const TrainToPlace& t = trains[0];
  // The line is split at its first equals sign, so the second belongs to the value, and the
  // carriage return is dropped. Name= with a capital is another key and changes nothing.
  EXPECT_EQ(t.name, "a=b");
  EXPECT_EQ(t.role, kRoleStanding);  // roles are lower case
  ASSERT_TRUE(t.place);              // the last front that reads whole, and finite
  // front= holds node, offset and direction. Node 3 replaces node 1; the lines for nodes 5 to 8
  // fail on nan, inf, an overflowing 1e999 and a direction of x.
  EXPECT_EQ(t.place->node, 3u);
  EXPECT_EQ(t.place->offset, 4.5);
  EXPECT_FALSE(t.rear || t.activity_id);
  ASSERT_EQ(t.cars.size(), 4u);
  // Tabs part the car's fields: folder, file, engine, flip, uid and brake shoes. One shoe name
  // counts for both entries, as disc does; a comma gives them separately, and an empty side is
  // none. 4294967295 becomes -1 as a signed 32-bit number, and the field after the shoes is
  // ignored.
  const struct {
    bool engine, flip;
    std::int32_t uid;
    BrakeShoeKind first, second;
  } want[] = {
      {true, true, 17, BrakeShoeKind::none, BrakeShoeKind::none},
      {false, false, 0, BrakeShoeKind::disc, BrakeShoeKind::disc},  // "2" is no flip, "x" no uid
      {true, false, -1, BrakeShoeKind::cast_iron, BrakeShoeKind::wood},
      {false, false, 0, BrakeShoeKind::none, BrakeShoeKind::composite},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const formats::ConsistDefinition::Entry& car = t.cars[i];
    EXPECT_EQ(car.folder + "/" + car.file, "F/W") << i;
    EXPECT_EQ(car.engine, want[i].engine) << i;
    EXPECT_EQ(car.flip, want[i].flip) << i;
    EXPECT_EQ(car.uid, want[i].uid) << i;
    EXPECT_EQ(car.brake_shoes[0], want[i].first) << i;
    EXPECT_EQ(car.brake_shoes[1], want[i].second) << i;
    EXPECT_FALSE(car.cold || car.has_hand_brake_percent || car.place_drag || !car.freight_animations.empty())
        << i;
  }
  // Keys before the first [train] belong to no train and are dropped. A [train] without keys still
  // makes one, even at the end of the text without a line break.
  EXPECT_TRUE(parse_situation("name=x\nfront=1 2 1\n").empty());
  EXPECT_EQ(parse_situation("[train]\n[train]").size(), 2u);
}

// A line break in a name from a consist or the server must not become a line of the file.
TEST(Situations, ALineBreakInANameIsWrittenAsABlank) {
  DemoView v;
  ASSERT_EQ(v.view->place_consist("Demo_Light", {2, 300, true}, kRoleDriven), "");
  // Written as they stand, these names would set another role and front and, through the folder,
  // open a second train.
  v.view->player_unit().name = "one\r\nrole=ai\nfront=9 9 9";
  v.view->player_unit().cars[0].folder = "demoloco\n[train]";
  std::size_t written = 0;
  const std::string text = situation_text("De\nmo", v.view->units, written);
  EXPECT_EQ(written, 1u);
  const std::vector<TrainToPlace> back = parse_situation(text);
  ASSERT_EQ(back.size(), 1u);
  // CR and LF are replaced one by one, which gives the two blanks after "one".
  EXPECT_EQ(back[0].name, "one  role=ai front=9 9 9");
  EXPECT_EQ(back[0].role, kRoleDriven);
  EXPECT_EQ(back[0].place->node, 2u);
  EXPECT_EQ(back[0].cars.at(0).folder, "demoloco [train]");
  EXPECT_THAT(text, ::testing::HasSubstr("\nroute=De mo\n"));
}

TEST(Situations, TheFolderListsRegularSituationFilesInByteOrder) {
  DemoView v;
  const fs::path folder = v.view->situations_folder();
  // A folder that is not there lists as empty, not as a failure.
  fs::remove_all(folder);
  EXPECT_TRUE(v.view->list_situations().empty());
  fs::create_directories(folder / "dir.situation");
  for (const char* name : {"b.situation", "B.situation", "a.situation", "c.Situation", "d.situation.tmp", "e",
                           "\xd0\x96.situation"})
    tarvelo::test_support::write_file(folder / name, "");
  // Bytes decide the order, so B (42 hex) comes before a (61 hex), and the UTF-8 letter (D0 hex)
  // comes last. The extension has to match in case and end the name, which leaves out c.Situation
  // and d.situation.tmp.
  EXPECT_THAT(v.view->list_situations(), ::testing::ElementsAre("B", "a", "b", "\xd0\x96"));
  fs::remove_all(folder);
}

// The forgiving put-back of activities: a train whose stock is missing is left out, one known by
// its rear stands a train length on from there, and the activity id reaches every car.
TEST(Situations, AForgivingPutBackLeavesOutWhatIsMissingAndSaysWhy) {
  // The returned messages are compared word for word, so the language is set before any is made.
  set_language(1);
  DemoView v;
  TrainModel& view = *v.view;
  const formats::ConsistDefinition::Entry loco{
      .engine = true, .uid = 5, .file = "DemoLoco", .folder = "DemoLoco"};
  formats::ConsistDefinition::Entry missing = loco;
  missing.file = "Nope";
  TrainToPlace from_rear{.name = "rear",
                         .role = kRoleAi,
                         .rear = simulation::TrackLocation{2, 200, true},
                         .activity_id = 77,
                         .cars = {loco}};
  // Fails on its stock; the next one has good stock and fails on the offset -1 instead.
  TrainToPlace gone{.name = "gone", .place = simulation::TrackLocation{2, 400, true}, .cars = {missing}};
  TrainToPlace off{.name = "off", .place = simulation::TrackLocation{2, -1, true}, .cars = {loco}};
  TrainsToPut pending{{from_rear, gone, off}, "activity"};
  ::testing::internal::CaptureStdout();
  // One train of three is made, which is enough for the put-back to go through; the two reasons
  // for the others are counted apart and joined by a semicolon.
  EXPECT_EQ(view.restore_situation(pending, true),
            "1 trains could not be made: their stock is missing (see tarvelo.log); "
            "1 of the saved trains did not fit on the track");
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_THAT(printed, ::testing::HasSubstr("activity: gone left out: DemoLoco/Nope: "));
  EXPECT_THAT(printed, ::testing::HasSubstr("activity: off: no track at that place\n"));
  EXPECT_THAT(printed, ::testing::EndsWith("activity: 1 trains put back, the first ai (rear)\n"));
  EXPECT_TRUE(pending.trains.empty() && pending.source.empty());
  ASSERT_EQ(view.units.size(), 1u);
  const TrainModel::Unit& unit = view.player_unit();
  EXPECT_EQ(unit.role, kRoleAi);
  EXPECT_EQ(unit.activity_id, 77u);
  EXPECT_EQ(unit.cars[0].activity_id, 77u);
  ASSERT_TRUE(unit.train->rear() && unit.train->front());
  // Facing forward from 200, the front lies at the larger offset.
  EXPECT_NEAR(unit.train->rear()->offset, 200.0, 1e-6);
  EXPECT_NEAR(unit.train->front()->offset, 200.0 + unit.train->length(), 1e-6);

  // Nothing made: the trains stay.
  const std::uint64_t id = unit.train->id();
  // Both entries lack their stock, so nothing can replace the current train; the unchanged id
  // below shows that it is the same train and not a rebuilt one.
  TrainsToPut none{{gone, gone}, "activity"};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(view.restore_situation(none, true), "none of the 2 trains could be made (see tarvelo.log)");
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(view.units.size(), 1u);
  EXPECT_EQ(view.player_unit().train->id(), id);

  // The server's train is driven and replaces them.
  ::testing::internal::CaptureStdout();
  // Here the stock is good and the place is not, and the former trains are gone all the same,
  // unlike in the put-back above where nothing could be made.
  EXPECT_EQ(view.restore_server_trains(off), "none of the saved trains fits on the track");
  EXPECT_TRUE(view.units.empty());
  // The same train fits at offset 300. It was given no role, yet it ends up driven, with handles
  // on the keyboard.
  off.place->offset = 300;
  EXPECT_EQ(view.restore_server_trains(off), "");
  EXPECT_THAT(::testing::internal::GetCapturedStdout(),
              ::testing::EndsWith("server: 1 trains put back, the first driven (off)\n"));
  ASSERT_EQ(view.units.size(), 1u);
  EXPECT_EQ(view.player_unit().role, kRoleDriven);
  EXPECT_TRUE(view.keyboard.handles());
}

}  // namespace
}  // namespace tarvelo::viewer
