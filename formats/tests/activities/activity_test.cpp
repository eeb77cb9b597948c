/*
 * Pins down how activity text becomes an Activity: a full sample file first, then error texts, and
 * then small inputs for defaults, limits and odd values. Most small cases go through parse_header,
 * which builds the text around the part under test. A missing field, an empty one and an
 * unreadable one can give three different results, and many cases exist to keep these apart.
 */
#include "tarvelo/formats/activities/activity.h"

#include "test_files.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

using testing::read_fixture;

// Puts header_body inside the header block and rest behind it at file level, where services,
// events and tables are read.
Activity parse_header(const std::string& header_body, const std::string& rest = "") {
  return parse_activity("Tr_Activity_Header ( " + header_body + " ) " + rest);
}

TEST(Activity, ReadsTheSampleFileCompletely) {
  Activity a = parse_activity(read_fixture("sample.act"));
  ASSERT_EQ(a.error, "");
  EXPECT_EQ(a.route_id, "Hillside");
  EXPECT_EQ(a.name, "Утренний пригородный 🚆");
  EXPECT_EQ(a.starts_in, "Dalby");
  EXPECT_EQ(a.ends_in, "Marsh_End");
  EXPECT_EQ(a.start_time, 6 * 3600 + 30 * 60);
  // 1:30:15 is 3600 + 1800 + 15 seconds.
  EXPECT_EQ(a.duration, 5415);
  EXPECT_EQ(a.season, 2);
  EXPECT_EQ(a.weather, 1);
  ASSERT_TRUE(a.player_train);
  EXPECT_EQ(a.player_train->service_id, 4u);
  EXPECT_EQ(a.player_train->train_id, 2u);
  EXPECT_EQ(a.player_train->place, "Cabin");
  ASSERT_TRUE(a.player_position);
  EXPECT_EQ(a.player_position->tile_x, -6112);
  EXPECT_EQ(a.player_position->tile_z, 14920);
  EXPECT_EQ(a.player_position->z, -801.75);
  EXPECT_EQ(a.distance_of_no_return, 1200);
  ASSERT_TRUE(a.traffic_limits);
  ASSERT_EQ(a.traffic_limits->size(), 2u);
  EXPECT_EQ((*a.traffic_limits)[1].distance, 400);
  EXPECT_EQ((*a.traffic_limits)[1].speed, 12.5);

  ASSERT_EQ(a.block_points.size(), 1u);
  const ActivityBlockPoint& bp = a.block_points[0];
  EXPECT_EQ(bp.id, 7);
  EXPECT_EQ(bp.num_passed, 2);
  EXPECT_EQ(bp.point_affects, (std::vector<std::int32_t>{10, 0, 12}));
  EXPECT_EQ(bp.release_on_time, 7 * 3600 + 15 * 60 + 30);
  EXPECT_EQ(bp.release_on_reach, std::make_pair(4, 5));
  // Release conditions that the file does not give stay unset.
  EXPECT_FALSE(bp.release_on_approach);
  EXPECT_TRUE(bp.release_manual);
  ASSERT_TRUE(bp.location);
  EXPECT_EQ(bp.location->y, 20);

  ASSERT_EQ(a.services.size(), 2u);  // the commented-out service is not read
  const ActivityService& s = a.services[0];
  EXPECT_EQ(s.kind, ActivityServiceKind::player);
  EXPECT_EQ(s.type, "Player");
  EXPECT_EQ(s.start, "06:30");
  EXPECT_TRUE(s.has_flag("no_lights"));
  EXPECT_EQ(a.services[1].kind, ActivityServiceKind::traffic);
  const ActivityTrain* t = s.find_train(2);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->consist, "DMU 2car");
  ASSERT_TRUE(t->point_start && t->point_heading);
  EXPECT_EQ(t->point_heading->x, 110.5);
  EXPECT_EQ(t->start_time, 23400);
  EXPECT_EQ(t->remove_time, 32400);
  EXPECT_FLOAT_EQ(*t->max_speed, 33.3f);
  EXPECT_EQ(*t->acceleration, 0.5f);
  EXPECT_EQ(*t->deceleration, 0.7f);
  EXPECT_EQ(t->efficiency, 2);
  EXPECT_TRUE(t->has_flag("ignore_signals"));
  EXPECT_EQ(t->state, 3);
  ASSERT_EQ(t->wagon_groups.size(), 1u);
  const ActivityWagonGroup& g = t->wagon_groups[0];
  EXPECT_EQ(g.first, 3);
  EXPECT_EQ(g.last, -1);
  EXPECT_EQ(g.disconnect, 0xC9);
  // A keyword the wagon group does not know is kept by name and not dropped.
  EXPECT_EQ(g.other_keywords, std::vector<std::string>{"foo"});
  EXPECT_EQ(g.handbrake, 0.5f);
  EXPECT_EQ(g.cold, false);

  ASSERT_EQ(a.events.size(), 2u);
  EXPECT_EQ(a.events[0].activation_level, 2);
  EXPECT_FALSE(a.events[0].permanent);
  ASSERT_EQ(a.events[0].action.size(), 2u);
  // The message text is a value of the action block itself, so looking for a child named message
  // finds nothing.
  EXPECT_EQ(a.events[0].action[0].child_text("message"), "");
  EXPECT_EQ(a.events[0].action[0].values, std::vector<std::string>{"Welcome aboard"});
  EXPECT_EQ(a.events[0].outcome.at(0).name, "displaymessage");
  EXPECT_FALSE(a.events[1].enabled);
  // Two global events plus the one that belongs to the service.
  EXPECT_EQ(a.event_count(), 3u);
  EXPECT_TRUE(s.events.at(0).permanent);

  const ActivityMenu* menu = a.find_menu_item(2);
  ASSERT_NE(menu, nullptr);
  EXPECT_TRUE(menu->main);
  ASSERT_EQ(menu->items.size(), 2u);
  EXPECT_EQ(menu->items[1].label, "Go right");
  EXPECT_FALSE(menu->items[1].visible);
  EXPECT_EQ(a.find_menu_item(5), nullptr);

  ASSERT_EQ(a.static_objects.size(), 2u);
  EXPECT_EQ(a.static_objects[0].shape, "horn.sms");
  EXPECT_EQ(a.static_objects[0].shape_param, 3);
  EXPECT_EQ(a.static_objects[0].sound_wagon_id, "2");
  EXPECT_EQ(a.static_objects[1].shape_param, 1);
  EXPECT_FALSE(a.static_objects[1].visible);

  // Compares addresses: the result points into a.services, so it is tied to the life of that
  // activity.
  EXPECT_EQ(a.player_service(), &a.services[0]);
}

TEST(Activity, FailuresComeInTheErrorText) {
  EXPECT_EQ(parse_activity("").error, "no blocks");
  EXPECT_EQ(
      parse_activity("Tr_Activity ( Tr_Activity_Header ( Name ( x ) ) )").error,
      "an activity in the wrapped form Tr_Activity ( Tr_Activity_Header ( ... ) ... ), which is not read "
      "here: its blocks must stand at the top of the file");
  EXPECT_EQ(parse_activity("Serial ( 1 )").error, "no Tr_Activity_Header");
  // The first two bytes mark the text as UTF-16LE, and the single byte left over is half a code
  // unit.
  EXPECT_EQ(parse_activity(std::string("\xff\xfe\x41", 3)).error, "UTF-16LE file has an odd byte count.");
  // 5000 open brackets go far beyond the limit of 256, and the parser must answer with an error
  // instead of recursing on.
  Activity deep = parse_activity("Tr_Activity_Header ( " + std::string(5000, '('));
  EXPECT_EQ(deep.error, "blocks nested deeper than 256 levels");
  // On failure the start time keeps its default of 12:00, which is 12 * 3600.
  EXPECT_EQ(deep.start_time, 43200);
  // The same content in UTF-16 must give the same name, including the emoji, which needs a
  // surrogate pair there.
  Activity utf16 = parse_activity(read_fixture("sample_utf16.act"));
  EXPECT_EQ(utf16.error, "");
  EXPECT_EQ(utf16.name, "Утренний пригородный 🚆");
}

// A time needs at least hours and minutes. The parts are not held to clock ranges: 25:70 is 90000
// + 4200 = 94200. A fourth part is ignored, as in 7:05:00:99. The last case adds up to exactly
// 2147483647, the largest 32-bit value, and bigger times stop there.
TEST(Activity, ClockTimes) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> seconds;
  } cases[] = {
      {"08:30", 30600},
      {"8", std::nullopt},
      {"25:70", 94200},
      {"1:30:15", 5415},
      {"1:x", std::nullopt},
      {"7:05:00:99", 25500},
      {"", std::nullopt},
      {" 8:30", std::nullopt},
      {"8:30:", std::nullopt},
      {"-1:30", std::nullopt},
      {"99999999999:0", 2147483647},
      {"596524:0:0", 2147483647},
      {"596523:14:7", 2147483647},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_clock_time(c.text), c.seconds) << c.text;
  // A start time that cannot be read leaves noon, while a bad duration leaves 0.
  EXPECT_EQ(parse_header("ActivityStarts ( 8 )").start_time, 43200);
  EXPECT_EQ(parse_header("Duration ( 1:x )").duration, 0);
}

// Season is held to 0 to 3, weather to 0 to 2, and the distance to at least 250. An empty Season
// gives the default 1, but a word such as winter counts as 0. In the same way "far" becomes 0 and
// is raised to 250, while a header without the field gets 5000.
TEST(Activity, HeaderValueRules) {
  struct Case {
    const char* header;
    std::int32_t season, weather;
    float no_return;
  } cases[] = {
      {"Season ( 7 ) Weather ( 5 )", 3, 2, 5000},
      {"Season ( -2 ) TrainsDistanceOfNoReturn ( 100 )", 0, 0, 250},
      {"Season ( ) TrainsDistanceOfNoReturn ( far )", 1, 0, 250},
      {"Season ( winter ) Weather ( 99999999999 )", 0, 2, 5000},
      {"Name ( x )", 1, 0, 5000},
  };
  for (const Case& c : cases) {
    Activity a = parse_header(c.header);
    EXPECT_EQ(a.season, c.season) << c.header;
    EXPECT_EQ(a.weather, c.weather) << c.header;
    EXPECT_EQ(a.distance_of_no_return, c.no_return) << c.header;
  }
  // File level wins over the header.
  EXPECT_EQ(parse_header("TrainsDistanceOfNoReturn ( 900 )", "TrainsDistanceOfNoReturn ( 700 )")
                .distance_of_no_return,
            700);
  // One number is not enough; the service and the train are both needed.
  EXPECT_FALSE(parse_header("PlayerStartsInTrain ( 4 )").player_train);
  Activity pt =
      parse_header("PlayerStartsInTrain ( 4 2 )", "Services ( Service ( ID ( 5 ) Type ( player ) ) )");
  ASSERT_TRUE(pt.player_train);
  EXPECT_EQ(pt.player_train->third, 0u);
  EXPECT_EQ(pt.player_train->place, "");
  // The player train names service 4, which is not in the list. Service 5 is of player type but is
  // not used in its place.
  EXPECT_EQ(pt.player_service(), nullptr);
  Activity wrap = parse_header("PlayerStartsInTrain ( -1 99999999999 )");
  // Both -1 and a number too large for 32 bits end as 4294967295, the largest unsigned value.
  EXPECT_EQ(wrap.player_train->service_id, 4294967295u);
  EXPECT_EQ(wrap.player_train->train_id, 4294967295u);
}

// The entry with speed 0 is dropped and does not use up one of the ten places. Of the twelve that
// follow, speeds 1 to 10 are kept and 11 and 12 are cut off.
TEST(Activity, TrafficLimitsKeepTenPositiveEntries) {
  std::string table = "TrafficLimitsTable ( TrafficLimit ( 100 0 ) ";
  for (int i = 1; i <= 12; ++i)
    table += "TrafficLimit ( " + std::to_string(i * 100) + " " + std::to_string(i) + " ) ";
  table += ")";
  Activity a = parse_header("", table);
  ASSERT_TRUE(a.traffic_limits);
  ASSERT_EQ(a.traffic_limits->size(), 10u);
  EXPECT_EQ(a.traffic_limits->front().distance, 100);
  EXPECT_EQ(a.traffic_limits->front().speed, 1);
  EXPECT_EQ(a.traffic_limits->back().speed, 10);
  Activity empty = parse_header("TrafficLimitsTable ( )");
  // An empty table is present with no entries, which differs from a header without a table.
  ASSERT_TRUE(empty.traffic_limits);
  EXPECT_TRUE(empty.traffic_limits->empty());
  EXPECT_FALSE(parse_header("").traffic_limits);
}

TEST(Activity, TrainsAndEvents) {
  auto train = [](const std::string& body) {
    Activity a = parse_header("", "Services ( Service ( ServiceTrains ( Train ( " + body + " ) ) ) )");
    return a.services.at(0).trains.at(0);
  };
  // A removal before the start makes the pair meaningless, so both times are dropped. A removal
  // time alone is kept.
  ActivityTrain reversed = train("TrainStartTime ( 10:00 ) TrainRemoveTime ( 09:00 )");
  EXPECT_FALSE(reversed.start_time);
  EXPECT_FALSE(reversed.remove_time);
  EXPECT_EQ(train("TrainRemoveTime ( 09:00 )").remove_time, 32400);
  // Zero efficiency is raised to 0.03, while a missing field means 1.
  EXPECT_EQ(train("TrainEfficiency ( 0 )").efficiency, 0.03f);
  EXPECT_EQ(train("").efficiency, 1);
  EXPECT_EQ(train("TrainDistanceOfNoReturn ( 10 )").distance_of_no_return, 250);
  EXPECT_FALSE(train("TrainMaxSpeed ( )").max_speed);
  // A point needs five numbers, so four give none at all.
  EXPECT_EQ(train("TrainPlacement ( PointStart ( 1 2 3 4 ) )").point_start.has_value(), false);
  // Values far outside the 32-bit range stop at its limit when they become a tile number.
  EXPECT_EQ(train("TrainPlacement ( PointStart ( 1e300 -1e300 3 4 5 ) )").point_start->tile_x, 2147483647);

  Activity perm = parse_header("",
                               "GlobalEvents ( Event ( Permanent ( 0 ) ) Event ( Permanent ( ) ) "
                               "Event ( Permanent ( no ) ) Event ( ) )");
  ASSERT_EQ(perm.events.size(), 4u);
  // A 0 turns the flag off, an empty or unreadable value turns it on, and leaving out the field
  // means off.
  EXPECT_FALSE(perm.events[0].permanent);
  EXPECT_TRUE(perm.events[1].permanent);
  EXPECT_TRUE(perm.events[2].permanent);
  EXPECT_FALSE(perm.events[3].permanent);

  Activity bp = parse_header("",
                             "GlobalBlockPoints ( BlockPoint ( PointAffects ( 5 1 ) ) "
                             "BlockPoint ( PointAffects ( 2147483647 1 2 ) ) )");
  // The first number is a count and is not part of the list. A count larger than the values
  // present, even 2147483647, yields just those values.
  EXPECT_EQ(bp.block_points.at(0).point_affects, std::vector<std::int32_t>{1});
  EXPECT_EQ(bp.block_points.at(1).point_affects, (std::vector<std::int32_t>{1, 2}));
}

// Without a player train in the header the service is chosen by type. Service 3 wins over service
// 2 because its train has a start time; where no player service has one, the first is taken.
TEST(Activity, PlayerServiceFallsBackToPlayerKinds) {
  Activity a = parse_header(
      "",
      "Services ( Service ( ID ( 1 ) Type ( Traffic ) ) "
      "Service ( ID ( 2 ) Type ( PLAYER ) ServiceTrains ( Train ( ) ) ) "
      "Service ( ID ( 3 ) Type ( player ) ServiceTrains ( Train ( TrainStartTime ( 1:00 ) ) ) ) )");
  ASSERT_NE(a.player_service(), nullptr);
  EXPECT_EQ(a.player_service()->id, 3u);
  Activity b = parse_header(
      "", "Services ( Service ( ID ( 2 ) Type ( player ) ) Service ( ID ( 3 ) Type ( player ) ) )");
  EXPECT_EQ(b.player_service()->id, 2u);
  EXPECT_EQ(parse_header("").player_service(), nullptr);
}

// Repeated keywords add bits instead of replacing the value, and an empty field is not the same as
// a missing one.
TEST(Activity, WagonGroupsAccumulateBits) {
  TextBlock root;
  ASSERT_TRUE(
      parse_text_blocks("p ( WagonGroup ( Range ( 2 5 ) ConnectTrainPipe ( 1 ) ConnectTrainPipe ( 2.9 ) "
                        "OpenEndValves ( 7x ) PlaceDrag ( ) Range ( ) HandBrakePercent ( ) Cold ( nan ) ) "
                        "Other ( ) WagonGroup ( Cold ( 0.5 ) ) )",
                        root));
  auto groups = parse_wagon_groups(root.children[0]);
  ASSERT_EQ(groups.size(), 2u);
  // The later empty Range does not overwrite the 2 and 5 read before it.
  EXPECT_EQ(groups[0].first, 2);
  EXPECT_EQ(groups[0].last, 5);
  // ConnectTrainPipe 1 and 2.9, cut to 2, combine to 3. OpenEndValves fills bits 6 and 7, which is
  // 192, so the sum is 195.
  EXPECT_EQ(groups[0].connect, 0x03 | (3 << 6));
  EXPECT_EQ(groups[0].place_drag, 0);
  EXPECT_EQ(groups[0].handbrake, 0.0f);
  // A value of nan counts as cold, while 0.5 in the second group does not.
  EXPECT_EQ(groups[0].cold, true);
  EXPECT_EQ(groups[1].cold, false);
  // The second group has no HandBrakePercent, so its handbrake stays unset, unlike the 0 that the
  // empty field gave above.
  EXPECT_FALSE(groups[1].handbrake);
}

}  // namespace
}  // namespace tarvelo::formats
