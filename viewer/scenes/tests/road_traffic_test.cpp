// Road traffic on road networks made here: the stretch a spawner prepares, the car choices and
// their random numbers, spawning, following, curves, crossings and the car's pose.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <thread>

#include "tarvelo/test_support/paths.h"
#include "tarvelo/test_support/shell.h"
#include "tarvelo/test_support/temp_dir.h"
#include "tarvelo/viewer/scenes/roads/crossing_view.h"
#include "tarvelo/viewer/scenes/roads/road_traffic.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

// One road node of 100 m sections (or the given ones), with road items at the given distances;
// items listed in `crossings` are level-crossing items.
struct RoadSpec {
  // Section ids as road_of defines them: 1 is a straight of 100 m, 10 to 15 are 20 m curves of
  // rising or mixed radius, 20 is a skewed piece of 10 m and 21 a 30 m curve.
  std::vector<uint32_t> sections{};
  std::vector<double> items{};
  // Indices into `items`, which are also the item ids.
  std::vector<size_t> crossings{};
  float heading = 0, slope = 0;  // of every section's placement
};

// Builds a network of one road: node 2 carries the sections, nodes 1 and 3 close its ends, and
// node 0 stays empty. Node indices are positions in the vector, so these numbers have to agree
// with the pins.
std::unique_ptr<simulation::TrackNetwork> road_of(const RoadSpec& spec) {
  formats::TrackSections sections;
  sections.sections[1] = formats::TrackSection{1, 1.435f, 100, 0, 0, false, false};
  const float radii[] = {50, 50.5f, 500, 501, 150, 250};
  for (uint32_t i = 0; i < 6; ++i)
    sections.sections[10 + i] = formats::TrackSection{10 + i, 1.435f, 20, radii[i], 1, true, false};
  sections.sections[20] = formats::TrackSection{20, 1.435f, 10, 0, 5, false, true};
  sections.sections[21] = formats::TrackSection{21, 1.435f, 30, 80, -20, true, false};
  formats::TrackDatabase db;
  db.nodes.resize(4);
  formats::TrackNode& road = db.nodes[2];
  road.index = 2;
  road.kind = formats::kTrackVectorNode;
  double along = 0;
  for (uint32_t id : spec.sections) {
    formats::TrackVectorSection v;
    v.section = v.shape = id;
    // Sections are laid end to end along one heading, measured from +z towards +x. A curve adds
    // its length to `along` but does not turn the sections after it.
    v.x = float(along * std::sin(spec.heading));
    v.z = float(along * std::cos(spec.heading));
    v.ay = spec.heading;
    v.ax = spec.slope;
    road.sections.push_back(v);
    along += sections.find_section(id)->length;
  }
  for (size_t i = 0; i < spec.items.size(); ++i) {
    formats::TrackItem item;
    item.id = uint32_t(i);
    item.kind = std::count(spec.crossings.begin(), spec.crossings.end(), i)
                    ? formats::TrackItemKind::LevelCrossing
                    : formats::TrackItemKind::Empty;
    // Distances run from the start of the road node, not from a spawner's first item.
    item.distance = float(spec.items[i]);
    road.item_refs.push_back(item.id);
    db.items.push_back(item);
  }
  road.pins = {{1, 1}, {3, 1}};
  for (uint32_t end : {1u, 3u}) {
    db.nodes[end].index = end;
    db.nodes[end].kind = formats::kTrackEndNode;
    // Each end node points back at the road, and the second number tells the road's two ends
    // apart.
    db.nodes[end].pins = {{2, end == 1 ? 1u : 0u}};
  }
  return simulation::build_track_network(std::move(db), std::move(sections));
}

// The two accelerations are for speeding up, 2 m/s², and for braking, 1 m/s². The speeds and
// distances expected in the tests below are worked out from them.
formats::CarSpawnerItem car_type(float length, float spread = 1, float max_speed = 33) {
  formats::CarSpawnerItem type;
  type.shape = "car.s";
  type.length = length;
  type.spread = spread;
  type.acceleration = {2.0f, 1.0f};
  type.max_velocity = max_speed;
  return type;
}

// Holds a RoadTraffic over a made road and car list with an empty Vfs, so no car shape is found
// and the tests deal with movement alone.
struct Traffic {
  std::unique_ptr<RoadTraffic> traffic;
  Traffic(const RoadSpec& spec, std::vector<formats::CarSpawnerItem> types) {
    formats::CarSpawnerList list;
    list.items = std::move(types);
    traffic =
        std::make_unique<RoadTraffic>(std::make_shared<core::Vfs>(), *core::VirtualPath::parse("ROUTES/R"),
                                      formats::RoutePosition{}, road_of(spec), std::move(list));
  }
  // The order of `items` matters: cars start at the first and drive towards the second. prepare()
  // works out the start, length, speed zones and crossings from the placement, so a test that
  // wants its own zones or cars sets them afterwards.
  RoadTraffic::Spawner prepared(std::vector<uint32_t> items, float frequency = 10, float speed = 20) const {
    RoadTraffic::Spawner s;
    s.placement.kind = formats::kWorldCarSpawner;
    s.placement.road_items = std::move(items);
    s.placement.car_frequency = frequency;
    s.placement.car_average_speed = speed;
    traffic->prepare(s);
    return s;
  }
};

TEST(RoadRandom, TheMinimalStandardGeneratorAndTheTypeChoices) {
  uint32_t state = 20261103;
  // One step is state x 48271 modulo 2^31 - 1: 20261103 x 48271 leaves 918643528. The last digit,
  // 8, decides the spawn interval further down.
  EXPECT_EQ(road_random_next(state), 918643528u);
  EXPECT_EQ(918643528u % 10, 8u);

  const std::vector<formats::CarSpawnerItem> types = {car_type(4, 3), car_type(5, 1), car_type(6, 2)};
  std::vector<uint32_t> made(3, 0);
  std::string ours;
  state = 20261103;
  for (int i = 0; i < 1000; ++i) {
    // The choice depends on how many of each type were made so far, and the caller keeps that
    // count. Without the increment after it, the sequence would part from the script's.
    const uint64_t t = choose_car_type(state, types, made);
    ++made[t];
    ours += std::to_string(t) + "\n";
  }
  const std::string script = test_support::source_dir() + "/viewer/scenes/tests/tools/road_car_choices.py";
  // Seed, number of draws and the spreads of the three types, which must match `types` above.
  const auto theirs = test_support::output("python3 " + test_support::quote(script) + " 20261103 1000 3 1 2");
  ASSERT_EQ(theirs.code, 0);
  EXPECT_EQ(ours, theirs.out);
  EXPECT_GT(made[2], 0u);

  // The first spawn draws the interval from the first value: 0.6 + 8 × 0.04 of the frequency.
  Traffic t({{1, 1, 1}, {10, 250}}, {car_type(4)});
  RoadTraffic::Spawner s = t.prepared({0, 1}, 10);
  ASSERT_FALSE(s.inactive);
  t.traffic->spawn_timer(s, 0.05f, nullptr);
  // 0.6 + 8 x 0.04 = 0.92, times the frequency of 10 s, gives 9.2 s.
  EXPECT_FLOAT_EQ(s.next_spawn, 9.2f);
  ASSERT_EQ(s.cars.size(), 1u);
  // A position is that of the car's front, so a new car of 4 m stands at 4 with its rear on the
  // start.
  EXPECT_EQ(s.cars[0].position, 4.0);
}

TEST(RoadTraffic, PreparingAStretch) {
  {
    // Curves of 50, 50.5, 500 and 501 m radius, 20 m each, between straights; a 7 m/s curve
    // twice in a row is one zone.
    Traffic t({{1, 10, 10, 1, 11, 1, 12, 1, 13, 1}, {5, 590, 550}, {2}}, {car_type(4)});
    // The road is 600 m long and the stretch runs from 5 to 590 m along it, so every distance in
    // the spawner is 5 m less than on the road.
    RoadTraffic::Spawner s = t.prepared({0, 1});
    ASSERT_FALSE(s.inactive);
    EXPECT_TRUE(s.start.forward);
    EXPECT_NEAR(s.length, 585, 1e-3);
    // Four radii but three zones, because 501 m is too wide to limit speed.
    ASSERT_EQ(s.speed_zones.size(), 3u);
    const float limits[] = {7, 10, 20};
    // On the road the curves begin at 100, 240 and 360 m, which is 95, 235 and 355 m from the
    // start. The tolerance of about 2 m covers how coarsely a zone's edges are found.
    const double starts[] = {96, 236, 356};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(s.speed_zones[i].limit, limits[i]) << i;
      EXPECT_NEAR(s.speed_zones[i].start, starts[i], 2.01) << i;
    }
    EXPECT_NEAR(s.speed_zones[0].end - s.speed_zones[0].start, 40, 2.01);
    ASSERT_EQ(s.crossings.size(), 1u);
    EXPECT_EQ(s.crossings[0].item, 2);
    // The crossing stands at 550 m on the road, and 550 - 5 = 545.
    EXPECT_NEAR(s.crossings[0].distance, 545, 1e-3);
  }
  {
    // A curve that runs to the end of the stretch ends its zone there.
    Traffic t({{1, 14}, {50, 115}}, {car_type(4)});
    const RoadTraffic::Spawner s = t.prepared({0, 1});
    ASSERT_EQ(s.speed_zones.size(), 1u);
    EXPECT_EQ(s.speed_zones[0].limit, 10);
    // The curve covers 100 to 120 m of the road, but the stretch from 50 to 115 m is over 5 m
    // earlier.
    EXPECT_NEAR(s.speed_zones[0].end, 65, 1e-3);
  }
  {
    Traffic t({{1, 1, 1}, {250, 20}}, {car_type(4)});
    const RoadTraffic::Spawner behind = t.prepared({0, 1});
    ASSERT_FALSE(behind.inactive);
    EXPECT_FALSE(behind.start.forward);  // the second item lies only behind the first
    EXPECT_NEAR(behind.length, 230, 1e-3);
    // A stretch needs two items, so one alone leaves the spawner inactive.
    EXPECT_TRUE(t.prepared({0}).inactive);
    EXPECT_TRUE(t.prepared({7, 1}).inactive);  // on no node
  }
  {
    // 85 sections make 8500 m, so both end items do lie on the road and only the distance between
    // them can decide. 7990 m is still accepted.
    std::vector<uint32_t> long_road(85, 1);
    Traffic t({long_road, {10, 8200, 8000}}, {car_type(4)});
    EXPECT_TRUE(t.prepared({0, 1}).inactive);  // 8190 m away
    EXPECT_FALSE(t.prepared({0, 2}).inactive);
  }
}

// Upper bounds of the radii belong to the lower limit: 50 m gives 7 m/s and 50.5 m already 10. A
// result of 0 means no limit, as for a wide curve, a radius of 0, a straight piece or no section
// at all.
TEST(RoadTraffic, SpeedLimitsOfCurves) {
  const struct {
    float radius;
    bool curved;
    float limit;
  } cases[] = {{50, true, 7},   {50.5f, true, 10}, {150, true, 10}, {250, true, 12},
               {500, true, 20}, {501, true, 0},    {0, true, 0},    {100, false, 0}};
  for (const auto& c : cases) {
    const formats::TrackSection section{1, 1.435f, 10, c.radius, 5, c.curved, false};
    EXPECT_EQ(road_curve_limit(&section), c.limit) << c.radius;
  }
  EXPECT_EQ(road_curve_limit(nullptr), 0);
}

TEST(RoadTraffic, ASecondCarWaitsForRoom) {
  // The last car's rear must be 2 m off the start, and its front past both types' list lengths.
  const struct {
    // A car's own length may differ from the length in the list, and the two rules use different
    // ones. With 6 and 6 the front must reach 12, though the rear is clear of 2 m long before.
    // With 3 and 11 the rear decides: at 12.9 it is at 1.9, at 13 exactly at 2.
    float list_length, car_length;
    double front;
    bool added;
  } cases[] = {{6, 6, 11.9, false}, {6, 6, 12, true}, {3, 11, 12.9, false}, {3, 11, 13, true}};
  for (const auto& c : cases) {
    Traffic t({{1, 1, 1}, {0, 300}}, {car_type(c.list_length)});
    RoadTraffic::Spawner s = t.prepared({0, 1});
    RoadTraffic::Car first;
    first.length = c.car_length;
    first.position = c.front;
    s.cars = {first};
    const uint32_t before = t.traffic->random_state();
    EXPECT_EQ(t.traffic->spawn(s, nullptr), c.added) << c.front;
    // A refused spawn still uses up a random number, so later choices depend on refused attempts
    // too.
    EXPECT_NE(t.traffic->random_state(), before);  // the choice is drawn either way
    EXPECT_EQ(s.cars.size(), c.added ? 2u : 1u);
    // Only cars really added count towards the balance between the types.
    EXPECT_EQ(s.spawned[0], c.added ? 1u : 0u);
  }
}

TEST(RoadTraffic, CarsStopShortOfClosedCrossingsAndGoPastTheEnd) {
  // The crossing lies 150 m from the start, as item 2, and that id is what the published states
  // refer to.
  Traffic t({{1, 1, 1}, {0, 290, 150}, {2}}, {car_type(4)});
  RoadTraffic::Spawner s = t.prepared({0, 1});
  ASSERT_EQ(s.crossings.size(), 1u);
  CrossingView crossings(std::make_shared<core::Vfs>(), *core::VirtualPath::parse("ROUTES/R"), nullptr);
  RoadTraffic::Car car;
  car.length = 4;
  car.position = 20;
  car.speed = car.cruise_speed = 10;
  s.cars = {car};
  // States 1 and 2 both hold the car, and 0 lets it go.
  for (const uint8_t state : {uint8_t(1), uint8_t(2)}) {
    s.cars[0] = car;
    crossings.publish_road_state(2, state);
    // 2000 steps of 0.05 s are 100 s, ample for the car to cover the 120 m and come to rest.
    for (int i = 0; i < 2000; ++i) t.traffic->move_cars(s, 0.05f, &crossings);
    EXPECT_EQ(s.cars[0].speed, 0.0f) << int(state);
    // The car halts about 10 m before the crossing at 150.
    EXPECT_NEAR(s.cars[0].position, 140, 1.0) << int(state);
  }
  crossings.publish_road_state(2, 0);
  t.traffic->move_cars(s, 0.05f, &crossings);
  // One step from standstill at 2 m/s² gives 0.1 m/s.
  EXPECT_FLOAT_EQ(s.cars[0].speed, 0.05f * 2.0f);
  // Without a crossing view, or with its front under 8 m short, the crossing is ignored.
  crossings.publish_road_state(2, 2);
  s.cars[0] = car;
  // 7 m before the crossing, where a car drives on. The halting place at 140 is outside those 8 m,
  // so a waiting car stays held.
  s.cars[0].position = 143;
  t.traffic->move_cars(s, 0.05f, &crossings);
  EXPECT_EQ(s.cars[0].speed, 10.0f);
  s.cars[0] = car;
  t.traffic->move_cars(s, 0.05f, nullptr);
  EXPECT_EQ(s.cars[0].speed, 10.0f);

  // A car goes in the frame its rear passes the end of the stretch.
  s.cars[0] = car;
  // The car is 4 m long, so its rear is 0.1 m short of the end. A step of 0 s keeps it, and 0.02 s
  // at 10 m/s moves it 0.2 m, past the end.
  s.cars[0].position = s.length + 3.9;
  t.traffic->move_cars(s, 0.0f, nullptr);
  EXPECT_EQ(s.cars.size(), 1u);
  t.traffic->move_cars(s, 0.02f, nullptr);
  EXPECT_EQ(s.cars.size(), 0u);
}

TEST(RoadTraffic, FollowingAndCurveZones) {
  Traffic t({{1, 1, 1, 1, 1, 1}, {0, 590}}, {car_type(4)});
  RoadTraffic::Spawner s = t.prepared({0, 1});
  // The road is straight and yields no zones of its own, so this one is put in by hand after
  // prepare().
  s.speed_zones = {RoadTraffic::SpeedZone{300, 400, 7}};
  RoadTraffic::Car car;
  car.length = 4;
  car.position = 100;
  car.speed = car.cruise_speed = 20;
  s.cars = {car};
  float entered = -1, slowest_inside = 100, fastest_inside = 0;
  for (int i = 0; i < 1000 && s.cars[0].position < 500; ++i) {
    const double before = s.cars[0].position;
    const float speed = s.cars[0].speed;
    t.traffic->move_cars(s, 0.05f, nullptr);
    // `speed` was read before the step, so this is the speed with which the car crossed the edge
    // at 300 m.
    if (before < 300 && s.cars[0].position >= 300) entered = speed;
    if (before >= 300 && before <= 400) {
      slowest_inside = std::min(slowest_inside, s.cars[0].speed);
      fastest_inside = std::max(fastest_inside, s.cars[0].speed);
    }
  }
  // It brakes from 100 m before the zone and enters at about 14.1 m/s (v^2 = 20^2 - 2 x 100).
  // Inside, its braking distance to 7 m/s, (200 - 49) / 2 = 75.5 m, stays short of the 100 m
  // constraint, so it keeps that speed through the zone; past it, it speeds up to 20 m/s again.
  EXPECT_NEAR(entered, 14.1f, 0.2f);
  // Compared exactly: inside the zone the speed must not change at all, not even by a rounding.
  EXPECT_EQ(slowest_inside, fastest_inside);
  EXPECT_NEAR(slowest_inside, entered, 0.1f);
  // Regaining 20 m/s from about 14.1 at 2 m/s² takes (400 - 200) / 4 = 50 m, so it is reached well
  // before the loop ends at 500 m. The value is exact because the speed is capped at the cruise
  // speed.
  EXPECT_EQ(s.cars[0].speed, 20);

  // A car closing in on a standing one stops about 2 m behind its rear.
  RoadTraffic::Car standing = car;
  standing.position = 200;
  standing.speed = standing.cruise_speed = 0;
  RoadTraffic::Car coming = car;
  coming.position = 120;
  coming.speed = 10;
  s.speed_zones.clear();
  // The list runs from the car furthest ahead to the newest, and a car follows the one before it
  // in the list.
  s.cars = {standing, coming};
  for (int i = 0; i < 1000; ++i) t.traffic->move_cars(s, 0.05f, nullptr);
  EXPECT_EQ(s.cars[1].speed, 0.0f);
  // The standing car's rear is at 200 - 4 = 196.
  EXPECT_NEAR(196 - s.cars[1].position, 2.0, 1.0);
}

TEST(RoadCars, PoseWheelsAndCulling) {
  Traffic t({{1, 1, 1}, {10, 250}}, {car_type(4)});
  RoadTraffic::Spawner s = t.prepared({0, 1});
  RoadTraffic::Car car;
  car.position = 50;
  car.length = 4;
  const auto pose = t.traffic->car_pose(s, car);
  ASSERT_TRUE(pose);
  // Midway between 46 and 50 m along the road (north), facing it with its −z axis.
  EXPECT_NEAR((*pose)[3].z, 10 + 48, 1e-4);
  EXPECT_NEAR((*pose)[2].z, -1, 1e-5);
  car.length = 0.005f;
  // Front and rear nearly coincide here, so the line between them gives no usable direction.
  const auto short_car = t.traffic->car_pose(s, car);
  ASSERT_TRUE(short_car);
  EXPECT_NEAR((*short_car)[2].z, -1, 1e-5);  // the front pose's heading
  EXPECT_NEAR((*short_car)[1].y, 1, 1e-5);   // level
  car.position = 1000;
  EXPECT_FALSE(t.traffic->car_pose(s, car));  // beyond the road's end

  // Three animated nodes of which only one is a wheel. The body has the same rotation keys but is
  // matrix 0, and the third node has position keys and no rotation.
  formats::ShapeModel shape;
  shape.animations.resize(1);
  formats::ShapeAnimNode wheel, body, moved;
  wheel.matrix = 2;
  wheel.rotation_keys.resize(2);
  wheel.rotation_keys[1].frame = 15;
  body.matrix = 0;
  body.rotation_keys = wheel.rotation_keys;
  moved.matrix = 3;
  moved.position_keys.resize(2);
  shape.animations[0].nodes = {wheel, body, moved};
  // The last rotation key is at frame 15, so phases wrap there: 15 gives 0 and 19 gives 4.
  for (const auto& [phase, frame] : {std::pair{15.0f, 0.0f}, {19.0f, 4.0f}, {0.0f, 0.0f}}) {
    std::vector<renderer::PartOverride> overrides;
    RoadTraffic::wheel_overrides(shape, phase, overrides);
    ASSERT_EQ(overrides.size(), 1u);
    EXPECT_EQ(overrides[0].part, 2);
    EXPECT_EQ(overrides[0].frame, frame) << phase;
  }

  const glm::vec3 eye(0.0f);
  // The radius counts in the car's favour: 1800.5 - 1 is within 1800, while 1802 - 1 is not. A
  // distance of 0 switches the limit off.
  EXPECT_TRUE(car_in_view({1800.5f, 0, 0}, 1, eye, 1800, nullptr));
  EXPECT_FALSE(car_in_view({1802, 0, 0}, 1, eye, 1800, nullptr));
  EXPECT_TRUE(car_in_view({1e6f, 0, 0}, 1, eye, 0, nullptr));
}

// A car's place is midway between its two ends as travellers moved from the stretch's start put
// them, to the bit: ends on one section, on two, on curves, skews and slopes, either way along.
TEST(RoadCars, APoseLiesMidwayBetweenTheEndsTheTravellersReach) {
  // The two car lengths used below are chosen against these pieces: 4 m often fits on one section,
  // and 33 m is longer than the pieces of 10, 20 and 30 m.
  const RoadSpec road{{1, 21, 20, 11, 1, 14, 21, 20}, {5, 290}, {}, 0.7f, 0.02f};
  const auto local = [](const simulation::WorldPose& p) {
    // The tile, 2048 m wide, and the place in it are added as doubles and only then rounded to
    // float. The comparison below is exact, so rounding earlier could fail it by the last bit.
    return glm::vec3(float(double(p.tile_x) * 2048 + p.x), float(p.y), float(double(p.tile_z) * 2048 + p.z));
  };
  // The second order starts from the far item and drives the road the other way.
  for (const std::vector<uint32_t>& items : {std::vector<uint32_t>{0, 1}, std::vector<uint32_t>{1, 0}}) {
    Traffic t(road, {car_type(4)});
    const RoadTraffic::Spawner s = t.prepared(items);
    ASSERT_TRUE(s.has_start);
    for (const float length : {4.0f, 33.0f})
      for (double at = 0.3; at < s.length; at += 0.7) {
        RoadTraffic::Car car;
        car.position = at;
        car.length = length;
        const auto pose = t.traffic->car_pose(s, car);
        ASSERT_TRUE(pose) << at;
        // Each end starts from a fresh copy of the start, because move() changes the traveller it
        // is called on.
        simulation::TrackTraveller front = s.start, rear = s.start;
        front.move(at, simulation::JunctionMode::plain, simulation::kNoHolder);
        // While a car is still coming in, its rear is held at the start: at 0.3 m a car of 4 m has
        // its middle at 0.15 m.
        rear.move(std::max(0.0, at - length), simulation::JunctionMode::plain, simulation::kNoHolder);
        const glm::vec3 middle = (local(front.pose()) + local(rear.pose())) * 0.5f;
        ASSERT_EQ(glm::vec3((*pose)[3]), middle) << "at " << at << " length " << length;
      }
    // A car too short to point anywhere faces its front's heading, the way it drives.
    RoadTraffic::Car dot;
    dot.position = 150;
    dot.length = 0.001f;
    const auto pose = t.traffic->car_pose(s, dot);
    ASSERT_TRUE(pose);
    simulation::TrackTraveller front = s.start;
    front.move(150, simulation::JunctionMode::plain, simulation::kNoHolder);
    const float heading = front.pose().heading;
    // The car looks along its -z axis, so the z column is the driving direction, (sin, cos) of the
    // heading, with both signs turned.
    EXPECT_NEAR((*pose)[2].x, -std::sin(heading), 1e-5);
    EXPECT_NEAR((*pose)[2].z, -std::cos(heading), 1e-5);
  }
}

TEST(RoadTraffic, RoadDatabaseFailuresAreReportedOnce) {
  test_support::TempDir dir("road-traffic");
  const fs::path route = dir / "ROUTES/R";
  fs::create_directories(route);
  fs::create_directories(dir / "GLOBAL");
  std::ofstream(dir / "GLOBAL/tsection.dat") << "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackSections ( 0 )\n";
  std::ofstream(route / "carspawn.dat")
      << "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nCarSpawnerItem ( \"car.s\" 4 )\n";
  // A fresh mount for each part, since the road database is written between them and an earlier
  // mount would not know it.
  const auto vfs = [&] {
    auto v = std::make_shared<core::Vfs>();
    v->mount_folder(dir.path(), core::MountOptions{});
    v->rebuild_index();
    return v;
  };
  const core::VirtualPath folder = *core::VirtualPath::parse("ROUTES/R");
  testing::internal::CaptureStdout();
  {
    // A route with no road database is an ordinary case: it has no traffic and prints nothing.
    const RoadTraffic without(vfs(), folder, {});
    EXPECT_FALSE(without.usable());
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // The text breaks off inside the first node, so the file is found but cannot be read.
  std::ofstream(route / "R.rdb") << "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackNodes ( 1 TrackNode ( 1";
  testing::internal::CaptureStdout();
  {
    const RoadTraffic broken(vfs(), folder, {});
    EXPECT_FALSE(broken.usable());
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("road traffic: ", 0), 0u) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  // Longer than the bare prefix and newline, so the line must also give a reason.
  EXPECT_GT(out.size(), std::string("road traffic: \n").size()) << out;
}

TEST(RoadTraffic, CarShapesComeFromTheRouteThenTheGlobalShapesButNeverFromAboveTheRoot) {
  test_support::TempDir dir("road-shapes");
  // both.s exists in the two folders to show which one wins, and x.s lies at the root so that the
  // refused name below does have a file to hit.
  for (const char* file :
       {"ROUTES/R/SHAPES/both.s", "GLOBAL/SHAPES/both.s", "GLOBAL/SHAPES/common.s", "x.s"}) {
    fs::create_directories((dir / file).parent_path());
    std::ofstream(dir / file) << "shape";
  }
  auto vfs = std::make_shared<core::Vfs>();
  vfs->mount_folder(dir.path(), core::MountOptions{});
  vfs->rebuild_index();
  formats::CarSpawnerList types;
  types.items.assign(4, car_type(4));
  types.items[0].shape = "both.s";
  types.items[1].shape = "common.s";
  // The route's SHAPES folder is three deep, so four steps up go past the root.
  types.items[2].shape = "../../../../x.s";  // clamped to the root, and refused
  types.items[3].shape = "missing.s";
  types.items[3].length = INFINITY;  // numbers that are none keep the defaults
  types.items[3].spread = NAN;
  types.items[3].max_velocity = -INFINITY;
  // The list is handed in ready-made here, and the constructor still replaces its unusable
  // numbers.
  const RoadTraffic traffic(vfs, *core::VirtualPath::parse("ROUTES/R"), {}, road_of({{1}, {0, 50}}),
                            std::move(types));
  const auto& models = traffic.car_models();
  ASSERT_EQ(models.size(), 4u);
  ASSERT_TRUE(models[0].path);
  EXPECT_EQ(models[0].path->text, "ROUTES/R/SHAPES/both.s");
  ASSERT_TRUE(models[1].path);
  EXPECT_EQ(models[1].path->text, "GLOBAL/SHAPES/common.s");
  EXPECT_FALSE(models[2].path);
  EXPECT_FALSE(models[3].path);
  EXPECT_EQ(traffic.car_types().items[3].length, 5.0f);
  EXPECT_EQ(traffic.car_types().items[3].spread, 1.0f);
  EXPECT_EQ(traffic.car_types().items[3].max_velocity, 33.0f);
}

TEST(RoadTraffic, CarTypeNumbersWrittenAsNoNumbersTakeTheDefaults) {
  test_support::TempDir dir("road-car-numbers");
  fs::create_directories(dir / "ROUTES/R");
  std::ofstream(dir / "ROUTES/R/carspawn.dat")
      << "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\n"
      << "CarSpawnerItem ( a.s inf CarSpread ( inf ) CarAcceleration ( inf nan ) CarMaxVelocity ( inf ) )\n"
      << "CarSpawnerItem ( b.s nan CarSpread ( nan ) CarAcceleration ( nan inf ) CarMaxVelocity ( nan ) )\n";
  auto vfs = std::make_shared<core::Vfs>();
  vfs->mount_folder(dir.path(), core::MountOptions{});
  vfs->rebuild_index();
  // The route has no road database, yet the car types are read and can be looked at.
  const RoadTraffic traffic(vfs, *core::VirtualPath::parse("ROUTES/R"), {});
  ASSERT_EQ(traffic.car_types().items.size(), 2u);
  for (const formats::CarSpawnerItem& type : traffic.car_types().items) {
    EXPECT_EQ(type.length, 5.0f) << type.shape;
    EXPECT_EQ(type.spread, 1.0f) << type.shape;
    EXPECT_EQ(type.acceleration, (std::array<float, 2>{0.5f, 1.0f})) << type.shape;
    EXPECT_EQ(type.max_velocity, 33.0f) << type.shape;
  }
}

// A route folder whose world tile (0, 0) holds car spawner UiD 5 over road items 0 and 1, with
// the frequency and speed texts given, and a car shape that does not read.
struct SpawnerRoute {
  test_support::TempDir dir{"road-spawner"};
  std::shared_ptr<core::Vfs> vfs = std::make_shared<core::Vfs>();

  // Writes the smallest route that lets update() find a spawner by itself. The texts go into the
  // file as given, so a test can put words such as inf or nan where numbers belong.
  SpawnerRoute(const std::string& frequency, const std::string& speed) {
    fs::create_directories(dir / "ROUTES/R/WORLD");
    fs::create_directories(dir / "ROUTES/R/SHAPES");
    std::ofstream(dir / "ROUTES/R/WORLD/w+000000+000000.w")
        << "SIMISA@@@@@@@@@@JINX0w0t______\r\n\r\nTr_Worldfile (\n\tCarSpawner (\n\t\tUiD ( 5 )\n"
        << "\t\tCarFrequency ( " << frequency << " )\n\t\tCarAvSpeed ( " << speed << " )\n"
        << "\t\tPosition ( 0 0 0 )\n\t\tTrItemId ( 1 0 )\n\t\tTrItemId ( 1 1 )\n\t)\n)\n";
    // The file exists, so the car type gets a path, and the failure comes only when the shape is
    // loaded.
    std::ofstream(dir / "ROUTES/R/SHAPES/car.s") << "not a shape";
    vfs->mount_folder(dir.path(), core::MountOptions{});
    vfs->rebuild_index();
  }
  // The world tile is read later, during update(), so the SpawnerRoute must outlive the
  // RoadTraffic made from it.
  RoadTraffic traffic() const {
    return RoadTraffic(vfs, *core::VirtualPath::parse("ROUTES/R"), {}, road_of({{1, 1, 1}, {10, 250}}),
                       formats::CarSpawnerList{{car_type(4)}, {}});
  }
};

renderer::LoadedObject spawner_object() {
  renderer::LoadedObject object;
  object.kind = formats::kWorldCarSpawner;
  // Must equal the UiD in the world file, which is how a loaded object is matched to its
  // placement.
  object.uid = 5;
  return object;
}

// Updates until the spawner's tile is in; true when it came.
bool update_until_spawner(RoadTraffic& traffic, renderer::ModelLibrary* library) {
  const renderer::LoadedObject objects[] = {spawner_object()};
  // The tile does not arrive within a single call, so this waits 10 ms between tries and gives up
  // after 500, about 5 s.
  for (int i = 0; i < 500 && traffic.spawner_count() == 0; ++i) {
    traffic.update(0.05f, objects, nullptr, library);
    if (traffic.spawner_count() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return traffic.spawner_count() == 1;
}

TEST(RoadTraffic, SpawnerNumbersThatAreNoNumbersTakeTheDefaults) {
  const struct {
    const char *frequency, *speed;
    float car_frequency, car_average_speed;
  } cases[] = {
      {"12", "15.5", 12, 15.5f},  // read as they are
      {"inf", "nan", 30, 20},
      {"nan", "-inf", 30, 20},
      {"-inf", "inf", 30, 20},
  };
  for (const auto& c : cases) {
    const SpawnerRoute route(c.frequency, c.speed);
    RoadTraffic traffic = route.traffic();
    ASSERT_TRUE(update_until_spawner(traffic, nullptr)) << c.frequency;
    // Reading the first spawner needs the check above, since the map is empty until the tile is
    // in.
    const formats::WorldObjectPlacement& placement = traffic.spawners().begin()->second.placement;
    // Unusable numbers become 30 for the frequency and 20 for the speed, each on its own account.
    EXPECT_EQ(placement.car_frequency, c.car_frequency) << c.frequency << " " << c.speed;
    EXPECT_EQ(placement.car_average_speed, c.car_average_speed) << c.frequency << " " << c.speed;
  }
}

TEST(RoadTraffic, ACarShapeThatDoesNotLoadIsReportedOnce) {
  const SpawnerRoute route("5", "10");
  RoadTraffic traffic = route.traffic();
  ASSERT_TRUE(traffic.car_models()[0].path);
  renderer::ModelLibrary library(nullptr, route.vfs, {});
  const renderer::LoadedObject objects[] = {spawner_object()};
  testing::internal::CaptureStdout();
  const bool came = update_until_spawner(traffic, &library);
  // On until the shape's load has come back, then a good while more.
  for (int i = 0; i < 500 && traffic.car_models()[0].pending.valid(); ++i) {
    traffic.update(0.05f, objects, nullptr, &library);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // 100 s at a frequency of 5 s gives many more cars of the same type, each a chance to ask for
  // the broken shape again.
  for (int i = 0; i < 200; ++i) traffic.update(0.5f, objects, nullptr, &library);
  const std::string out = testing::internal::GetCapturedStdout();
  // Checked only now because a failed ASSERT returns at once, and doing so earlier would leave
  // stdout captured.
  ASSERT_TRUE(came);
  EXPECT_GT(traffic.car_count(), 1u);  // more cars of the type came, none asked again
  const std::string line = "car shape 'ROUTES/R/SHAPES/car.s': ";
  ASSERT_EQ(out.rfind(line, 0), 0u) << out;
  EXPECT_GT(out.find('\n'), line.size()) << out;  // with the reason
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  EXPECT_EQ(out.find(line, 1), std::string::npos) << out;
}

}  // namespace
}  // namespace tarvelo::viewer
