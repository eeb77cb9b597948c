// The train view's share of an activity: its trains put on the track, its traffic started and
// removed over the clock, its block points, the activity world's questions, the start-up
// consist and the names of the places ahead.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/simulation/track/junction_state.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/scenes/scene/scene_activity_world.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"
#include "train_view_fixture.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;
using formats::ActivityServiceKind;
using ::testing::HasSubstr;
using ::testing::Not;

// Sets just the id and the consist. The other fields keep their defaults, so each test shows the
// values it depends on.
formats::ActivityTrain activity_train(std::uint32_t id, const std::string& consist) {
  formats::ActivityTrain t;
  t.id = id;
  t.consist = consist;
  return t;
}

// The start "10:00" is the same moment as the 36000 s used as the activity's start time and as the
// default clock of load().
formats::ActivityService activity_service(std::uint32_t id, ActivityServiceKind kind, const std::string& path,
                                          std::vector<formats::ActivityTrain> trains) {
  formats::ActivityService s;
  s.id = id;
  s.name = "service " + std::to_string(id);
  s.kind = kind;
  s.path = path;
  s.start = "10:00";
  s.trains = std::move(trains);
  return s;
}

// The demo's goods train as the player's, its front at the start of the loop's path (140 m into
// node 2); the traffic below runs from the main line's start behind it.
formats::Activity with_player() {
  formats::Activity a;
  a.name = "test";
  a.start_time = 36000;
  a.services.push_back(
      activity_service(1, ActivityServiceKind::player, "Demo_Loop", {activity_train(1, "Demo_Goods")}));
  return a;
}

// Loads the activity at the clock; its printed lines in `out`.
std::string load(TrainModel& view, formats::Activity activity, std::string* out = nullptr,
                 double clock = 36000) {
  // The tests compare whole printed lines, so the language is fixed here and does not depend on
  // what was set before.
  set_language(1);
  view.day.set_time_of_day(clock);
  ::testing::internal::CaptureStdout();
  // Returns the message for the player, which is empty on success. What is printed meanwhile is
  // captured apart, because several tests check that the two say different things. The activity is
  // moved into a shared constant, so a test's later changes to its own copy do not reach the run.
  const std::string text =
      view.activity_run.start(view, std::make_shared<const formats::Activity>(std::move(activity)),
                              view.route.folder().join("RTS_ACT").value());
  const std::string printed = ::testing::internal::GetCapturedStdout();
  if (out) *out = printed;
  return text;
}

// One call is one pass of the traffic at the given clock, and the result holds the lines of that
// pass alone. Tests that count what happens per pass depend on this.
std::string run_traffic_at(TrainModel& view, double clock) {
  view.day.set_time_of_day(clock);
  ::testing::internal::CaptureStdout();
  view.activity_run.run_traffic(view);
  return ::testing::internal::GetCapturedStdout();
}

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ActivityPlaces, StationsAndSidingsAreNamedOnceAndMarkedNamesOnlyWithServiceMarks) {
  testing::settings_home();
  formats::TrackDatabase database;
  const auto item = [&](formats::TrackItemKind kind, const std::string& name, const std::string& station) {
    formats::TrackItem i;
    // The id is the item's index in the database, so the numbers in the remarks below are also
    // what add_place_ahead is given.
    i.id = static_cast<std::uint32_t>(database.items.size());
    i.kind = kind;
    i.name = name;
    i.station = station;
    database.items.push_back(i);
  };
  using K = formats::TrackItemKind;
  item(K::Platform, "Halt", "Halt");      // 0: the station's name alone
  item(K::Platform, "Halt - 2", "Halt");  // 1: "Halt, 2"
  item(K::Platform, "Halt - 2", "Halt");  // 2: the same name again
  item(K::Siding, "Halt", "");            // 3: a siding of the station's name
  item(K::Siding, "%Shunt", "");          // 4
  item(K::Platform, "%Depot", "");        // 5
  item(K::Signal, "Halt signal", "");     // 6
  item(K::Platform, "Up", "");            // 7: no station
  // The database is moved into the network here. The later checks read the items through
  // network.database(), as the local one is no longer usable.
  simulation::TrackNetwork network(std::move(database), formats::TrackSections{});
  TrainModel view(nullptr, core::VirtualPath{}, formats::RoutePosition{}, &network);
  struct Case {
    bool marks;
    std::vector<std::string> places;  // "KIND NAME"
  };
  // The digit before each name is the kind of place, 0 for a platform and 1 for a siding. Item 2
  // repeats the name and kind of item 1 and is dropped, while item 3 stays because a siding may
  // share a station's name. The signal is absent from both lists.
  for (const Case& c : {Case{false, {"0 Halt", "0 Halt, 2", "1 Halt", "0 Up"}},
                        Case{true, {"0 Halt", "0 Halt, 2", "1 Halt", "1 %Shunt", "0 %Depot", "0 Up"}}}) {
    view.settings.set_service_marks_for_tests(c.marks);
    PlacesAhead found;
    // Runs to 9 although the items end at 7, so two ids outside the database are asked for as well
    // and must add nothing. The distance grows by 10 m for each id, which tells the first of two
    // equal names from the second.
    for (std::uint32_t i = 0; i < 10; ++i) view.add_place_ahead(found, i, 10.0 * i);
    std::vector<std::string> got;
    for (const PlaceAhead& p : found.places) got.push_back(std::to_string(p.kind) + " " + p.name);
    EXPECT_EQ(got, c.places) << c.marks;
    EXPECT_EQ(found.places[1].distance, 10.0);  // the nearer of the two platforms of one name
  }
  // Item 4 is the siding "%Shunt" and item 6 the signal.
  EXPECT_TRUE(TrainModel::station_or_siding(network.database().items[4]));
  EXPECT_FALSE(TrainModel::station_or_siding(network.database().items[6]));
}

// The old trains let go of their track and their cabs when the start-up consist replaces them.
TEST(ActivityStartup, TheStartUpConsistReleasesTheOldTrainsAndNumbersItsCarsByGeneration) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  // Its front 10 m into node 4, so it stands over the junction at the end of node 2.
  ASSERT_EQ(view.place_consist("Demo_Goods", {4, 10, true}, kRoleStanding), "");
  ASSERT_EQ(view.units.size(), 1u);
  // The pointer is kept over the reload, so the same junction is seen first occupied and then
  // free.
  const simulation::JunctionState* junction = demo.network->junction(3);
  ASSERT_NE(junction, nullptr);
  EXPECT_TRUE(junction->occupied);
  const std::uint32_t old_car = view.player_unit().cars[0].id;
  // The cab itself may be null, as the test looks just for the car's id among the kept cabs. With
  // the followed train set on the next line, the old train is now held in three ways: by the
  // junction, by a cab and by the camera.
  view.cabs.keep(old_car, nullptr);
  view.following.set_train_for_tests(view.player_unit().train->id());

  ASSERT_EQ(view.load_startup_consist("Demo_Goods"), "");
  EXPECT_FALSE(junction->occupied);
  EXPECT_FALSE(view.cabs.kept_cabs().contains(old_car));
  EXPECT_FALSE(view.following.train());
  ASSERT_EQ(view.units.size(), 1u);
  // A car's number holds the generation from bit 18 up and the car's uid in its low 10 bits.
  // Loading the same consist again must raise the first part by one and leave the second at 2 for
  // the third car.
  const std::uint32_t first_generation = view.player_unit().cars[2].number >> 18;
  EXPECT_EQ(view.player_unit().cars[2].number & 1023u, view.player_unit().cars[2].uid & 1023u);
  ASSERT_EQ(view.load_startup_consist("Demo_Goods"), "");
  EXPECT_EQ(view.player_unit().cars[2].number >> 18, first_generation + 1);
  EXPECT_EQ(view.player_unit().cars[2].number & 1023u, 2u);
}

TEST(ActivityQueries, AWagonGroupCoversItsRangeClampedToTheTrain) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_NE(demo.place("Demo_Goods", 300), 0u);  // five cars
  TrainModel::Unit& unit = view.player_unit();
  struct Case {
    std::int32_t first, last;
    std::vector<bool> braked;
  };
  // A negative first means from the front and a negative last means to the end, so -1 and -1 cover
  // all five cars. A first of 5 is past the last index, 4, and falls back to it. A last of 99 is
  // cut to the train, and a range turned round, 3 to 1, covers nothing.
  const Case cases[] = {
      {5, -1, {false, false, false, false, true}},  // first clamped to the last car
      {-1, -1, {true, true, true, true, true}},    {1, 2, {false, true, true, false, false}},
      {0, 99, {true, true, true, true, true}},     {3, 1, {false, false, false, false, false}},
  };
  for (const Case& c : cases) {
    // The cases share one train, so the hand brakes are let off before each; otherwise the cars of
    // an earlier range would still count.
    for (std::uint64_t i = 0; i < 5; ++i) unit.train->set_hand_brake(i, 0);
    formats::ActivityWagonGroup group;
    group.first = c.first;
    group.last = c.last;
    // The full hand brake serves as the mark that shows which cars the group reached.
    group.handbrake = 1.0f;
    unit.apply_car_parameters(group);
    std::vector<bool> got;
    for (const simulation::TrainCar& car : unit.train->cars()) got.push_back(car.hand_brake == 1.0f);
    EXPECT_EQ(got, c.braked) << c.first << " " << c.last;
  }
}

TEST(ActivityQueries, CarValuesByIndexOrUidWithTheirModes) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_NE(demo.place("Demo_Goods", 300), 0u);
  TrainModel::Unit& unit = view.player_unit();
  // An activity train's id has the service in the low 32 bits and the train in the high 32 bits.
  // This one is train 2 of service 7.
  const std::uint64_t id = 7 | (std::uint64_t{2} << 32);
  unit.activity_id = id;
  for (TrainModel::Car& car : unit.cars) car.activity_id = id;
  // The train moves backwards so that the modes can be told apart: mode 1 keeps the sign, while 0
  // and 2 give the size.
  unit.train->add_speed(-3.0f);  // backwards
  unit.train->set_hand_brake(4, 1.0f);
  struct Case {
    std::int32_t car;
    bool by_uid;
    const char* name;
    std::int32_t mode;
    std::optional<double> value;
  };
  // An index below zero counts from the rear: -1 is the last of the five cars, the one with its
  // hand brake on, and -6 is past the front. Given as a uid, 4 finds the same car and 9 finds
  // none. The hand brake is returned in percent, and names match in any case.
  const Case cases[] = {
      {0, false, "velocity", 0, 3.0},
      {0, false, "VELOCITY", 1, -3.0},
      {0, false, "velocity", 2, 3.0},
      {-1, false, "handbrake", 0, 100},
      {4, true, "HandBrake", 0, 100},
      {5, false, "handbrake", 0, std::nullopt},
      {-6, false, "handbrake", 0, std::nullopt},
      {9, true, "handbrake", 0, std::nullopt},
      {0, false, "nothing", 0, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = view.car_value(id, c.car, c.by_uid, "wagon", c.name, c.mode, 0);
    // Stops the test when just one side has a value, so the comparison below does not read an
    // empty optional.
    ASSERT_EQ(got.has_value(), c.value.has_value()) << c.name << " " << c.car;
    if (got) {
      EXPECT_NEAR(*got, *c.value, 1e-4) << c.name << " " << c.car << " mode " << c.mode;
    }
  }
  // The low half of the id now names service 8, which has no train here.
  EXPECT_FALSE(view.car_value(id + 1, 0, false, "wagon", "velocity", 0, 0));
}

// A place beside the coupling is within reach of both cars while neither car's middle is.
TEST(ActivityQueries, EveryWagonReachesAPlaceBesideTheCouplingThatNoMiddleReaches) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_NE(demo.place("Demo_Light", 300), 0u);  // an engine and a wagon, north along node 2
  TrainModel::Unit& unit = view.player_unit();
  unit.activity_id = 3;
  // The code below reads the poses of both cars, so it must not go on with fewer.
  ASSERT_EQ(unit.current_positions.size(), 2u);
  // The cars' track points nearest each other, and the middle between them, 1 m aside.
  const auto& poses = unit.current_positions;
  std::array<std::size_t, 2> pick{};
  // Ends as the gap along the track between the nearest points of the two cars. The z coordinate
  // is enough, because the train stands along the north direction.
  double best = 1e9;
  for (std::size_t a = 0; a < 2; ++a)
    for (std::size_t b = 0; b < 2; ++b)
      if (const double d = std::fabs(poses[0][a].z - poses[1][b].z); d < best) {
        best = d;
        pick = {a, b};
      }
  // Halfway across the gap, so both cars are equally near.
  const double z = (poses[0][pick[0]].z + poses[1][pick[1]].z) / 2.0;
  formats::RoutePosition beside{0, 0, poses[0][0].x + 1.0, 50.0, z};
  // The place is half the gap along and 1 m aside from each car's nearest point. That distance is
  // less than the sum of the two, which is the reach given, so the check holds for any gap.
  EXPECT_TRUE(view.train_reaches_place(3, beside, best / 2.0 + 1.0, "wagon_all"));
  EXPECT_TRUE(view.train_reaches_place(3, beside, best / 2.0 + 1.0, "WAGON_FRONT"));
  // The place is 1 m aside, so a reach of 0.9 m is too short whatever the gap is.
  EXPECT_FALSE(view.train_reaches_place(3, beside, 0.9, "wagon_all"));
  // Neither middle is that near.
  for (const auto& p : poses) EXPECT_GT(std::fabs((p[0].z + p[1].z) / 2.0 - z), best / 2.0 + 1.0);
  // The place is now 11 m aside, well outside the reach of 2 m that follows.
  beside.x += 10;
  EXPECT_FALSE(view.train_reaches_place(3, beside, 2.0, "other"));
  // The reach of 100 m would cover the place, so the refusal comes from the id: no unit carries 4.
  EXPECT_FALSE(view.train_reaches_place(4, beside, 100.0, "other"));
}

TEST(ActivityLoad, BlockPointsStayRegisteredWhenNoTrainCanBePlaced) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  formats::Activity a;
  a.name = "no trains";
  a.distance_of_no_return = 250;
  // The one train names a consist that does not exist, so nothing can be put on the track and
  // load() must report it.
  formats::ActivityService s =
      activity_service(5, ActivityServiceKind::static_train, "", {activity_train(1, "Nope")});
  s.block_points.resize(3);
  s.block_points[0].id = 1;
  s.block_points[1].id = 2;
  s.block_points[2].id = 3;
  // A point switched off in the file is registered like the others but holds nobody, as the check
  // on key 5, 3 shows.
  s.block_points[2].enabled = false;
  a.services.push_back(s);
  // A service id that would alias service 70000 - 65536 in the keys.
  formats::ActivityService wide = activity_service(70000, ActivityServiceKind::other, "", {});
  wide.block_points.resize(2);
  a.services.push_back(wide);
  // Points of the activity itself, outside any service, are keyed under service 0.
  a.block_points.resize(1);
  a.block_points[0].id = 9;
  std::string out;
  EXPECT_EQ(load(view, a, &out), "none of the scenario's trains could be put on the track (see tarvelo.log)");
  EXPECT_THAT(out, HasSubstr("activity: service 5: consist Nope: "));
  // The service has two block points, but the refusal is printed once for the service and not once
  // for each.
  EXPECT_EQ(count(out, "activity: service 70000: block points need a service id below 65536\n"), 1u);
  // Three points of service 5 and one of the activity; the two of service 70000 are not
  // registered.
  ASSERT_EQ(view.activity_run.block_points().size(), 4u);
  const simulation::TrafficControl& control = *view.traffic_control;
  EXPECT_TRUE(control.block_point_holds(block_point_key(5, 1)));
  EXPECT_FALSE(control.block_point_holds(block_point_key(5, 3)));
  EXPECT_TRUE(control.block_point_holds(block_point_key(0, 9)));

  view.activity_run.set_block_point(view, 5, -1, false, 0);  // every one of the service
  EXPECT_FALSE(control.block_point_holds(block_point_key(5, 1)));
  EXPECT_FALSE(control.block_point_holds(block_point_key(5, 2)));
  // Switches on point 2 alone, so point 1 must remain off after the call for the whole service.
  view.activity_run.set_block_point(view, 5, 2, true, 100);
  EXPECT_FALSE(control.block_point_holds(block_point_key(5, 1)));
  EXPECT_TRUE(control.block_point_holds(block_point_key(5, 2)));
  ::testing::internal::CaptureStdout();
  // Neither call finds a point: service 5 has no point 4, and the points of service 70000 were
  // refused at loading. Each prints one line.
  view.activity_run.set_block_point(view, 5, 4, true, 0);
  view.activity_run.set_block_point(view, 70000, -1, true, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "activity: no block point 5 4\nactivity: no block point 70000 -1\n");
}

// The player's train is made but does not fit at its start, 20 m from the end of the line: the
// player is told it could not be made, and the log says why.
TEST(ActivityLoad, APlayersTrainThatCannotBePlacedIsSaidNotMade) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  formats::Activity a = with_player();
  // The start point replaces the path's start. The heading point 10 m farther along gives the
  // direction in which the train faces.
  a.services[0].trains[0].point_start = formats::RoutePosition{0, 0, 0.0, 0.0, -880.0};
  a.services[0].trains[0].point_heading = formats::RoutePosition{0, 0, 0.0, 0.0, -870.0};
  std::string out;
  const std::string text = load(view, a, &out);
  // The player's message is checked by its beginning, and the reason is looked for in the printed
  // lines, where it belongs.
  EXPECT_TRUE(text.starts_with("the player's train could not be made (see tarvelo.log)")) << text;
  EXPECT_THAT(out, HasSubstr("activity: the player's train could not be put on the track at its start\n"));
}

// The activity's folder is the view's own consist folder: a consist named there without a path
// is taken from it before the content's.
TEST(ActivityLoad, TheActivitysOwnConsistsAreFoundByTheirNames) {
  // Works on a copy of the demo content, because the test writes a file into it.
  const fs::path root = testing::demo_root().copy("activity-consists");
  // The contents are those of a consist known to load, under a name the activity asks for without
  // a folder or extension. A failure here then speaks of the search and not of the file.
  test_support::write_file(root / "ROUTES" / "Demo" / "RTS_ACT" / "Own.con",
                           test_support::read_file(root / "TRAINS" / "CONSISTS" / "Demo_Light.con"));
  testing::DemoView demo(root);
  formats::Activity a = with_player();
  a.services[0].trains[0].consist = "Own";
  std::string out;
  EXPECT_EQ(load(*demo.view, a, &out), "") << out;
  EXPECT_THAT(out, Not(HasSubstr("consist not found")));
  ASSERT_EQ(demo.view->units.size(), 1u);
  EXPECT_FALSE(demo.view->player_unit().cars.empty());
}

TEST(ActivityLoad, ServicesCountByTheirStartAndThePlayersStateFollowsItsKind) {
  struct Case {
    ActivityServiceKind player_kind;
    std::optional<std::int32_t> state;
    const char* line;
    bool lowered;  // the pantographs of a cold train
  };
  // Without a TrainState the default follows the service's kind: 0, cold, for a player service and
  // 2, running, for a traffic service. A given state is used as it is. The pantographs start
  // lowered in the cold case alone.
  const Case cases[] = {
      {ActivityServiceKind::player, std::nullopt, "starts cold (TrainState not given, 0)", true},
      {ActivityServiceKind::traffic, std::nullopt, "starts running (TrainState not given, 2)", false},
      {ActivityServiceKind::player, 1, "starts on (TrainState 1)", false},
  };
  for (const Case& c : cases) {
    testing::DemoView demo;
    TrainModel& view = *demo.view;
    formats::Activity a = with_player();
    // A line break and a control character in the name. Each must come out as "?", so that the
    // activity's name stays within one printed line.
    a.name = "Two\nlines\x7f";
    a.services[0].kind = c.player_kind;
    a.services[0].trains[0].state = c.state;
    // Names train 1 of service 1 as the player's, which is needed when the case makes that service
    // a traffic one.
    a.player_train = formats::ActivityPlayerTrain{1, 1, 0, "CABIN"};
    // A start point without a heading point: the train starts at its path's start.
    a.services[0].trains[0].point_start = formats::RoutePosition{0, 0, 500, 0, 500};
    formats::ActivityService cancelled =
        activity_service(2, ActivityServiceKind::traffic, "Demo_Loop", {activity_train(1, "Demo_Light")});
    cancelled.start = "NONE";  // counted as another service, in any case
    a.services.push_back(cancelled);
    a.services.push_back(activity_service(3, ActivityServiceKind::player, "Demo_Loop", {}));
    formats::ActivityStaticObject sound;
    sound.type = "SOUND";
    // A path that climbs out of the content. The sound must be refused with a line, and the car it
    // names must end up without sounds.
    sound.shape = "../../../../x.sms";
    sound.sound_wagon_id = "1-1-0";
    a.static_objects.push_back(sound);
    std::string out;
    EXPECT_EQ(load(view, a, &out), "") << out;
    // One train has a place. The 2 other services are the cancelled traffic service and the second
    // player service, which has no trains.
    EXPECT_THAT(out,
                HasSubstr("activity: \"Two?lines?\": 1 trains to put on the track, 0 without a consist or a "
                          "place; 0 traffic trains to start at their times, 2 other services"));
    EXPECT_THAT(out, HasSubstr(std::string("activity: the player's train ") + c.line + "\n"));
    EXPECT_EQ(view.toggles.pantographs_lowered(), c.lowered) << c.line;
    EXPECT_THAT(out, HasSubstr("activity: sound object 0 (../../../../x.sms): not a content path\n"));
    // The cancelled service has a train with a consist that exists, so an empty list shows that
    // its start kept it out.
    EXPECT_TRUE(view.activity_run.traffic_starts().empty());
    ASSERT_EQ(view.units.size(), 1u);
    EXPECT_EQ(view.player_unit().role, kRoleDriven);
    EXPECT_TRUE(view.player_unit().cars[0].activity_sounds.empty());
    EXPECT_EQ(view.player_start.spawn(), 1);
    EXPECT_TRUE(view.player_start.in_cab());
    // At the loop path's start, 140 m into node 2, not near the given point.
    EXPECT_EQ(view.player_unit().train->front()->node, 2u);
    // The path starts 140 m into node 2, while the given point would be hundreds of metres away;
    // the tolerance leaves about 2 m for how the train is set down.
    EXPECT_NEAR(view.player_unit().train->front()->offset, 140.0, 2.1);
  }
}

// The activity says where the player starts: in the cab ("CABIN"), beside the train (another
// word), at its start place, or, saying nothing, beside the train; a start place given on the
// command line (0 none, 1 cab, 2 car, 3 above) never wins over it.
TEST(ActivityLoad, TheActivitysStartPlaceWinsOverTheCommandLines) {
  enum class Start { cabin, other_word, place, nothing };
  struct Case {
    Start start;
    std::uint8_t spawn;
    bool in_cab;
  };
  // The expected spawn and cab state depend on the activity alone. Each of the four cases runs
  // with each of the four command line choices, 16 loads in all, and the choice must change
  // nothing.
  for (const Case& c : {Case{Start::cabin, 1, true}, Case{Start::other_word, 2, false},
                        Case{Start::place, 4, false}, Case{Start::nothing, 2, false}})
    for (const std::uint8_t chosen : std::initializer_list<std::uint8_t>{0, 1, 2, 3}) {
      SCOPED_TRACE(std::to_string(int(c.start)) + " chosen " + std::to_string(chosen));
      testing::DemoView demo;
      TrainModel& view = *demo.view;
      // Made before the activity is loaded, as a choice from the command line would be, so that
      // loading has something to override.
      view.player_start.choose(view.player_start.mode(), chosen, chosen == 1);
      formats::Activity a = with_player();
      if (c.start == Start::cabin) a.player_train = formats::ActivityPlayerTrain{1, 1, 0, "CABIN"};
      if (c.start == Start::other_word) a.player_train = formats::ActivityPlayerTrain{1, 1, 0, "Outside"};
      if (c.start == Start::place) a.player_position = formats::RoutePosition{0, 0, 5.0, 0.0, -850.0};
      EXPECT_EQ(load(view, a), "");
      EXPECT_EQ(view.player_start.spawn(), c.spawn);
      EXPECT_EQ(view.player_start.in_cab(), c.in_cab);
      EXPECT_EQ(view.player_start.place().has_value(), c.start == Start::place);
    }
}

TEST(ActivityLoad, ASoundObjectHangsOnItsCarAndTakesItsTriggersUntilTheSoundsTakeThem) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  formats::Activity a = with_player();
  formats::ActivityStaticObject sound;
  sound.type = "Sound";
  sound.shape = "DemoBell.sms";
  sound.shape_param = 0;  // from the route's SOUND folder
  sound.sound_wagon_id = "1-1-2";
  // The same sound twice: the first hangs on a car that exists, the second on train 2 of service
  // 1, which does not. The printed line names the second by its index, 1.
  a.static_objects = {sound, sound};
  a.static_objects[1].sound_wagon_id = "1-2-2";  // no such train
  std::string out;
  ASSERT_EQ(load(view, a, &out), "");
  EXPECT_THAT(out, HasSubstr("activity: sound object 1 (DemoBell.sms): no car 1-2-2\n"));
  TrainModel::Car& car = view.player_unit().cars[2];
  ASSERT_EQ(car.uid, 2u);
  ASSERT_EQ(car.activity_sounds.size(), 1u);
  EXPECT_EQ(car.activity_sounds[0].path.text, "ROUTES/Demo/SOUND/DemoBell.sms");
  // The first number is the sound's index in the activity's list and the second is the trigger.
  // The trigger must wait in that sound's own list and not among the car's general events, as the
  // checks below show.
  view.send_sound_trigger(0, 44, 0, 0);
  view.send_sound_trigger(1, 45, 0, 0);  // a sound no car carries
  EXPECT_EQ(car.activity_sounds[0].pending_triggers, std::vector<std::uint32_t>{44});
  EXPECT_TRUE(car.pending_events.empty());
  // Clears the waiting triggers, so they do not pile up once the sounds have had their turn.
  view.sounds.drop_events(view);
  EXPECT_TRUE(car.activity_sounds[0].pending_triggers.empty());
}

// A service of traffic trains on the loop whose consist is missing: each start is tried once.
formats::Activity with_traffic(std::int32_t start, const std::string& consist = "Nope") {
  formats::Activity a = with_player();
  formats::ActivityTrain t = activity_train(1, consist);
  t.start_time = start;
  t.max_speed = 10;
  t.acceleration = 0.5f;
  a.services.push_back(activity_service(2, ActivityServiceKind::traffic, "Demo_Main", {t}));
  return a;
}

TEST(ActivityTraffic, TrafficIsDueFromItsTimeForTwelveHoursAcrossMidnight) {
  struct Case {
    double start, clock;
    bool due;
  };
  // The time since the start is counted round midnight. From 23:50 to 00:10 is 20 minutes, which
  // is due. From 10:00 to 22:30 is 12.5 hours, which is too late. One second before the start
  // counts as almost a whole day, and 43199 s is the last second inside the twelve hours.
  const Case cases[] = {
      {23 * 3600 + 50 * 60, 10 * 60, true},  // 23:50 at 00:10
      {36000, 22.5 * 3600, false},           // 10:00 at 22:30
      {36000, 36000, true},
      {36000, 35999, false},
      {36000, 36000 + 43199, true},
  };
  for (const Case& c : cases) {
    testing::DemoView demo;
    TrainModel& view = *demo.view;
    ASSERT_EQ(load(view, with_traffic(static_cast<std::int32_t>(c.start))), "");
    ASSERT_EQ(view.activity_run.traffic_starts().size(), 1u);
    const std::string out = run_traffic_at(view, c.clock);
    // The consist is missing, so no train can appear. The start is still marked as done, and the
    // line about the consist shows that it was tried.
    EXPECT_EQ(view.activity_run.traffic_starts()[0].started != 0, c.due) << c.start << " at " << c.clock;
    EXPECT_EQ(out.find("activity: traffic service 2 (Nope): consist: ") != std::string::npos, c.due) << out;
  }
}

TEST(ActivityTraffic, ATrainWhoseTimeHasPassedIsNeverPlacedAndABadOffsetCountsAsNone) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  formats::Activity a = with_traffic(36000, "Demo_Light");
  // This train may stand on the track from 36000 to 36030. The first pass comes at 36040, after
  // both times.
  a.services[1].trains[0].remove_time = 36030;
  // A copy made after the remove time was set, so that time has to be cleared again below. The
  // second train differs by a later start and by an offset and a speed that are not finite.
  formats::ActivityTrain odd = a.services[1].trains[0];
  odd.id = 2;
  odd.start_time = 36100;
  odd.remove_time.reset();
  odd.start_offset = std::numeric_limits<float>::quiet_NaN();
  odd.startup_speed = std::numeric_limits<float>::infinity();
  a.services[1].trains.push_back(odd);
  ASSERT_EQ(load(view, a), "");
  EXPECT_THAT(run_traffic_at(view, 36040), Not(HasSubstr("on its path")));
  // Marked as started although it was not placed, so later passes do not try it again.
  EXPECT_TRUE(view.activity_run.traffic_starts()[0].started);
  EXPECT_EQ(view.units.size(), 1u);
  EXPECT_THAT(run_traffic_at(view, 36100),
              HasSubstr("activity: traffic service 2 (Demo_Light, 2 cars) on its path"));
  ASSERT_EQ(view.units.size(), 2u);
  const simulation::Train& train = *view.units[1].train;
  // A bad offset or speed carried into the simulation would show here: the position must be finite
  // and each car at rest.
  ASSERT_TRUE(train.rear());
  EXPECT_TRUE(std::isfinite(train.rear()->offset));
  for (const simulation::TrainCar& car : train.cars()) EXPECT_EQ(car.speed, 0.0f);
}

TEST(ActivityTraffic, ATakenStartPlaceWaitsWithCheckIfBusyElseTheTrainIsDropped) {
  for (const bool busy_check : {true, false}) {
    testing::DemoView demo;
    TrainModel& view = *demo.view;
    formats::Activity a = with_traffic(36000, "Demo_Light");
    // The second train has the same time, path and offset as the first, so it finds its place
    // taken.
    a.services[1].trains.push_back(a.services[1].trains[0]);
    a.services[1].trains[1].id = 2;
    if (busy_check) a.services[1].flags.push_back("check_if_busy");
    ASSERT_EQ(load(view, a), "");
    std::string out = run_traffic_at(view, 36000);
    // A second pass one second later. With the flag the train is still waiting, yet the line about
    // waiting must not be printed again; without it the train was given up in the first pass.
    out += run_traffic_at(view, 36001);
    EXPECT_EQ(view.units.size(), 2u);
    EXPECT_EQ(count(out, "on its path"), 1u) << out;
    if (busy_check) {
      EXPECT_EQ(count(out, "(Demo_Light): its place is taken; waiting for it to clear\n"), 1u) << out;
      EXPECT_FALSE(view.activity_run.traffic_starts()[1].started);
    } else {
      EXPECT_EQ(count(out, "(Demo_Light): its place is taken\n"), 1u) << out;
      EXPECT_TRUE(view.activity_run.traffic_starts()[1].started);
    }
  }
}

TEST(ActivityTraffic, NewTrafficParametersReplaceOnlyThoseGivenAndTheUnitKeepsThem) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  ASSERT_EQ(load(view, with_traffic(36000, "Demo_Light")), "");
  run_traffic_at(view, 36000);
  ASSERT_EQ(view.units.size(), 2u);
  const std::uint64_t id = 2 | (std::uint64_t{1} << 32);
  const TrainModel::Unit& unit = view.units[1];
  ASSERT_TRUE(unit.traffic_driver);
  const float inf = std::numeric_limits<float>::infinity();
  // A negative value leaves the old one, so the acceleration remains at the 0.5 from with_traffic
  // while the other two change. The next call shows that infinity, a value that is not a number
  // and zero are passed over too.
  view.set_train_parameters(id, 12, -1, 0.6f);
  view.set_train_parameters(id, inf, std::numeric_limits<float>::quiet_NaN(), 0);
  // The driver at work and the copy kept in the unit are both checked, because a new driver made
  // from an old copy would lose the change.
  for (const simulation::TrafficParams* p : {&unit.traffic_driver->params(), &*unit.driver_parameters}) {
    EXPECT_EQ(p->max_speed, 12.0f);
    EXPECT_EQ(p->acceleration, 0.5f);
    EXPECT_EQ(p->deceleration, 0.6f);
  }
  view.set_train_parameters(1 | (std::uint64_t{1} << 32), 5, 5, 5);  // the player's: no traffic driver
  EXPECT_FALSE(view.player_unit().traffic_driver);
  EXPECT_FALSE(view.player_unit().driver_parameters);
}

// Near the player a train stays past its remove time unless it must go; one leaves per call.
TEST(ActivityTraffic, RemovalsWaitForThePlayerToBeFarUnlessForcedAndComeOneAtATime) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  formats::Activity a = with_traffic(36000, "Demo_Light");
  a.services[1].trains[0].remove_time = 36030;
  formats::ActivityService forced = a.services[1];
  forced.id = 3;
  forced.flags = {"FORCE_REMOVAL"};
  // The forced trains start 300 m and 400 m along the same path, clear of the first train and of
  // each other, so all three can be placed in one pass.
  forced.trains[0].start_offset = 300;
  forced.trains.push_back(forced.trains[0]);
  forced.trains[1].id = 2;
  forced.trains[1].start_offset = 400;
  a.services.push_back(forced);
  ASSERT_EQ(load(view, a), "");
  const std::string started = run_traffic_at(view, 36000);
  ASSERT_EQ(view.units.size(), 4u) << started;
  // A condition of the test: the first traffic train must be near the player, or its staying would
  // prove nothing.
  ASSERT_LT(view.distance_from_player(view.units[1]), 1000.0f);
  // Three trains are past their remove time here, yet one pass takes away one. The second forced
  // train goes in the next pass, and the third pass leaves the unforced one standing.
  EXPECT_EQ(count(run_traffic_at(view, 36030), "removed at its remove time"), 1u);
  EXPECT_EQ(view.units.size(), 3u);
  EXPECT_EQ(count(run_traffic_at(view, 36031), "removed at its remove time"), 1u);
  EXPECT_EQ(view.units.size(), 2u);
  EXPECT_EQ(run_traffic_at(view, 36032).find("removed"), std::string::npos);
  ASSERT_EQ(view.units.size(), 2u);
  // The train left over is train 1 of service 2, the one without the flag.
  EXPECT_EQ(view.units[1].activity_id, 2u | (std::uint64_t{1} << 32));
}

}  // namespace
}  // namespace tarvelo::viewer

namespace tarvelo::viewer {
namespace {

// The loop's traffic train held by a block point that its own service's train releases on
// reaching it (service -2), then taken away 1 m before its path's end, having a finish speed.
TEST(ActivityTraffic, AServiceTrainReleasesItsBlockPointOnReachingItAndAFinishingTrainLeavesAtItsEnd) {
  testing::DemoView demo;
  TrainModel& view = *demo.view;
  formats::Activity a = with_player();
  formats::ActivityTrain t = activity_train(1, "Demo_Light");
  t.start_time = 36000;
  t.max_speed = 15;
  t.acceleration = 0.5f;
  t.start_offset = 100;
  t.finish_speed = 1;
  formats::ActivityService loop = activity_service(2, ActivityServiceKind::traffic, "Demo_Loop", {t});
  formats::ActivityBlockPoint point;
  point.id = 1;
  // A stand-by value, replaced below once the network has given the place in the loop.
  point.location = formats::RoutePosition{0, 0, 0, 0, 0};
  point.release_on_reach = std::pair{-2, -1};
  loop.block_points.push_back(point);
  a.services.push_back(loop);
  // The block point 100 m into node 5, the loop, where the train's path runs.
  const std::optional<simulation::WorldPose> at = demo.network->location_at(5, 100);
  ASSERT_TRUE(at);
  a.services[1].block_points[0].location = at->position();
  // The player stands out of the way, on the line north of the loop.
  a.services[0].trains[0].point_start = demo.network->location_at(9, 300)->position();
  a.services[0].trains[0].point_heading = demo.network->location_at(9, 310)->position();
  ASSERT_EQ(load(view, a), "");
  EXPECT_THAT(run_traffic_at(view, 36000), HasSubstr("1 block points on its path"));
  ASSERT_EQ(view.units.size(), 2u);
  // The id is copied now, because the unit is gone by the time the test looks for it at the end.
  const std::uint64_t train = view.units[1].train->id();
  EXPECT_TRUE(view.traffic_control->block_point_holds(block_point_key(2, 1)));
  std::string out;
  double clock = 36000;
  // Bounded at 6000 steps, 300 s of the clock, so a train that never leaves fails the checks below
  // and does not hang the test. The loop ends as soon as the unit is removed.
  for (int step = 0; step < 6000 && view.units.size() == 2; ++step) {
    view.step_trains();
    clock += 0.05;
    // The traffic is looked at in every tenth step, each half second of the clock, while the
    // trains move in each step.
    if (step % 10 == 0) out += run_traffic_at(view, clock);
  }
  EXPECT_EQ(count(out, "activity: block point 2 1 released by its condition\n"), 1u) << out;
  EXPECT_EQ(count(out, "activity: traffic 2 1 (demo light engine) removed at its path's end\n"), 1u) << out;
  // The release must outlast the train that caused it.
  EXPECT_FALSE(view.traffic_control->block_point_holds(block_point_key(2, 1)));
  EXPECT_EQ(view.unit_of(train), nullptr);
}

}  // namespace
}  // namespace tarvelo::viewer

namespace tarvelo::viewer {
namespace {

// The route scene's activity world over the trains it is given: the player drives his train
// only from its cab, and a wait holds the loop's traffic train at rest for its seconds before
// its driver takes it on; the units the world sees are the view's.
TEST(ActivityWorld, ThePlayerDrivesFromItsCabAndAWaitHoldsTheTrafficTrainForItsSeconds) {
  testing::DemoView demo;
  // The trains are made through the scene's interface, and the view is borrowed from them. The
  // world and the test thus act on the same units, and trains must outlive both.
  std::unique_ptr<SceneTrains> trains = make_scene_trains(demo.vfs, demo.folder, {}, demo.network.get());
  TrainModel& view = *train_model_of(*trains);
  formats::Activity a = with_player();
  formats::ActivityTrain t = activity_train(1, "Demo_Light");
  t.start_time = 36000;
  t.max_speed = 15;
  t.acceleration = 0.5f;
  t.start_offset = 100;
  a.services.push_back(activity_service(2, ActivityServiceKind::traffic, "Demo_Loop", {t}));
  // The player stands out of the way, on the line north of the loop.
  a.services[0].trains[0].point_start = demo.network->location_at(9, 300)->position();
  a.services[0].trains[0].point_heading = demo.network->location_at(9, 310)->position();
  ASSERT_EQ(load(view, a), "");
  run_traffic_at(view, 36000);
  ASSERT_EQ(view.units.size(), 2u);
  const ActivityTrainId player = 1 | (std::uint64_t{1} << 32), traffic = 2 | (std::uint64_t{1} << 32);
  SceneActivityWorld world(*trains, nullptr);

  const std::vector<SceneTrainUnit> units = trains->units();
  ASSERT_EQ(units.size(), 2u);
  EXPECT_EQ(units.front().role, kRoleDriven);
  EXPECT_EQ(units.front().activity_train, player);
  EXPECT_FALSE(units.front().traffic_driver);
  EXPECT_EQ(units[1].activity_train, traffic);
  EXPECT_TRUE(units[1].traffic_driver);
  // Seated and standing are the two modes in which the player drives. The traffic train is asked
  // about in each mode as well and must not be taken for the player's.
  for (const auto& [mode, drives] :
       {std::pair{kEngineerOff, false}, std::pair{kEngineerSeated, true}, std::pair{kEngineerStanding, true},
        std::pair{kEngineerOnGround, false}}) {
    view.engineer.state_for_tests().mode = mode;
    EXPECT_EQ(world.player_drives(player), drives) << int(mode);
    EXPECT_FALSE(world.player_drives(traffic)) << int(mode);
  }
  // Puts the mode back, as the last case of the table left the engineer on the ground.
  view.engineer.state_for_tests().mode = kEngineerOff;

  ::testing::internal::CaptureStdout();
  // The printed text is compared whole below, so this call is also shown to print nothing.
  world.set_train_time_limit(player, 30);  // no traffic driver: nothing
  world.set_train_time_limit(traffic, 10);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(view.player_unit().time_limit, 0.0);
  EXPECT_EQ(trains->units()[1].time_limit, 10.0);
  EXPECT_EQ(out, "activity: traffic 2 1 waits 10 s at 10:00:00\n");
  const simulation::Train& train = *view.units[1].train;
  double clock = 36000;
  const auto run_for = [&](double seconds) {
    // The half added before the cast rounds to the nearest step. A quotient such as 195.9999 would
    // otherwise lose a step, and the waits below are checked to within a few steps.
    for (int step = 0; step < static_cast<int>(seconds / 0.05 + 0.5); ++step) {
      view.step_trains();
      clock += 0.05;
      out += run_traffic_at(view, clock);
    }
  };
  out.clear();
  // Stops 0.2 s short of the limit of 10 s, and the run of 0.4 s below crosses it. The moment of
  // release is thus pinned from both sides.
  run_for(9.8);
  EXPECT_LT(std::fabs(first_car_speed(train)), 0.05f);
  EXPECT_EQ(out.find("goes on"), std::string::npos) << out;
  run_for(0.4);
  EXPECT_EQ(count(out, "activity: traffic 2 1 goes on at 10:00:10\n"), 1u) << out;
  run_for(10);
  EXPECT_GT(std::fabs(first_car_speed(train)), 1.0f);
  // Lines have been gathered since the wait began, so a count of one means that the train was let
  // go once and not in each later pass.
  EXPECT_EQ(count(out, "goes on"), 1u) << out;

  // Without a limit the train waits for good.
  ::testing::internal::CaptureStdout();
  // A limit of 0 means no limit: the wait becomes infinite. The clock has run 9.8, 0.4 and 10 s
  // since 10:00:00, which gives the 10:00:20 in the line.
  world.set_train_time_limit(traffic, 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "activity: traffic 2 1 waits for good at 10:00:20\n");
  EXPECT_TRUE(std::isinf(view.units[1].wait_time));
  out.clear();
  // The train was moving when it was told to wait, so the 30 s also leave it time to brake to a
  // stand.
  run_for(30);
  EXPECT_LT(std::fabs(first_car_speed(train)), 0.05f);
  EXPECT_EQ(out.find("goes on"), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvelo::viewer
