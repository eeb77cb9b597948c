// Trains as records: construction from rolling stock, identity, placement on the track with its
// junction claims, the geometric queries and the setters.
#include "tarvelo/simulation/trains/train.h"

#include "tarvelo/simulation/track/track_network.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::make_engine;
using testing::make_wagon;
using testing::NetworkBuilder;
using testing::specs;
using testing::straight_line;

// end 1 - node 2 (300 m) - points 3: branch 0 node 4 (200 m), branch 1 node 5 (250 m) - points 6
// - node 7 (300 m) - end 8. Both points clear 50 m behind a train.
std::unique_ptr<TrackNetwork> passing_loop() {
  // Shape 1 is 100 m long and shape 2 is 50 m, so {1, 1, 2} makes the 250 m branch. Points list
  // their stem first, then branches 0 and 1. Nodes 2, 4, 5 and 7 all run from end 1 towards end 8,
  // so a train keeps its direction flag through either branch.
  NetworkBuilder b;
  b.straight(1, 100).straight(2, 50).junction_shape(30, 0, 50);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1, 1, 1}, {at_end(1), at_start(3)});
  b.junction(3, 30, {at_end(2), at_start(4), at_start(5)});
  b.vector_node(4, {1, 1}, {at_end(3), at_end(6)}, 0, 300);
  b.vector_node(5, {1, 1, 2}, {at_end(3), at_end(6)}, 5, 300);
  b.junction(6, 30, {at_start(7), at_end(4), at_end(5)});
  b.vector_node(7, {1, 1, 1}, {at_start(6), at_start(8)}, 0, 500);
  b.end_node(8, {at_end(7)});
  return b.build();
}

// Goes through all junctions of the network, not just those near the train, and looks for the id
// among the occupants and in the clearance. One claim left behind anywhere makes it true.
bool holds_any(const TrackNetwork& net, uint64_t id) {
  for (const auto& [index, j] : net.junctions()) {
    if (std::find(j.occupants.begin(), j.occupants.end(), id) != j.occupants.end() ||
        j.clearance.contains(id))
      return true;
  }
  return false;
}

TEST(Train, TheFirstTrainOfAProcessIsNumberOneAndACutTakesTheNext) {
  // The threadsafe style starts the test program anew for the child, so the ids begin at 1
  // whatever tests ran before; a plain fork would inherit the ids already taken. The child reports
  // through its exit code, 0 when all three ids are right.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // A fresh process: the id counter is untouched there.
  EXPECT_EXIT(
      {
        const auto net = straight_line(5);
        const auto wagon = make_wagon();
        Train first(specs(wagon, 3), TrainSettings{});
        Train second(specs(wagon, 1), TrainSettings{});
        first.put_on_track(net.get(), 2, 200, true);
        const auto cut = first.split(1, true, false);
        std::exit(first.id() == 1 && second.id() == 2 && cut && cut->id() == 3 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(Train, ConstructionSetsTheEndsFlagsPositionsAndCables) {
  const auto wagon = make_wagon(40000, 10);
  {
    Train one(specs(wagon, 1), TrainSettings{});
    ASSERT_EQ(one.cars().size(), 1u);
    // Even bits stand for the train's front end and odd bits for its rear. The first of two cars
    // gets 0x55 and the last 0xAA; a single car is both, 0x55 | 0xAA = 0xFF.
    EXPECT_EQ(one.cars()[0].end_flags, 0xFF);
    EXPECT_EQ(one.cars()[0].position, 0);
    EXPECT_EQ(one.length(), 10);
    EXPECT_EQ(one.cars()[0].shoe_kind, (std::array<uint8_t, 2>{2, 2}))
        << "freight defaults to composite shoes";
    EXPECT_EQ(one.cars()[0].main_reservoir, 0);
  }
  // The second coupling record faces an unflipped car's front, the first its rear.
  auto long_front = make_wagon(40000, 10);
  long_front.couplings[0].r0 = {0.2f, 0};
  long_front.couplings[1].r0 = {0.6f, 0};
  struct Case {
    uint8_t flipped_behind;
    double distance;
  } cases[] = {{0, 10 + (0.2 + 0.6) / 2}, {1, 10 + (0.2 + 0.2) / 2}};
  // The front car's position is its distance from the last car: two half lengths of 5 m plus the
  // mean of the two r0 values that meet. The front car's rear gives 0.2. The car behind shows its
  // front with 0.6, so 10.4 m, or when flipped its rear with 0.2, so 10.2 m.
  for (const Case& c : cases) {
    Train t({{&long_front, 0, 0, {}}, {&long_front, c.flipped_behind, 0, {}}}, TrainSettings{});
    EXPECT_NEAR(t.cars()[0].position, c.distance, 1e-6) << int{c.flipped_behind};
    EXPECT_EQ(t.cars()[0].end_flags, 0x55);
    EXPECT_EQ(t.cars()[1].end_flags, 0xAA);
  }
  // Multiple-unit cables join engines that both declare them at the ends that meet.
  auto engine = make_engine();
  engine.engine->sme_cable = {1, 1};
  engine.engine->hv_bus = {1, 0};
  // Copied after both cables are set, so the two engines differ in sme_cable alone.
  auto cabless = engine;
  cabless.engine->sme_cable = {0, 0};
  struct Cables {
    const char* what;
    std::vector<Train::CarSpec> cars;
    std::vector<uint8_t> flags;
  } cables[] = {
      {"back to back", {{&engine, 0, 0, {}}, {&engine, 1, 0, {}}}, {0x02, 0x01}},
      {"front to rear: the bus is only at the front",
       {{&engine, 1, 0, {}}, {&engine, 0, 0, {}}},
       {0x0A, 0x05}},
      {"a wagon between", {{&engine, 0, 0, {}}, {&wagon, 0, 0, {}}, {&engine, 1, 0, {}}}, {0, 0, 0}},
      {"an engine without the cable", {{&engine, 0, 0, {}}, {&cabless, 1, 0, {}}}, {0, 0}},
  };
  // A joined cable sets a bit on both cars that meet, the higher one on the car ahead: 0x02 and
  // 0x01 for sme_cable, 0x08 and 0x04 for hv_bus. Back to back the rears meet, where hv_bus is 0,
  // so sme_cable joins alone. In the second case the fronts meet and both join: 0x02 | 0x08 =
  // 0x0A.
  for (const Cables& c : cables) {
    Train t(c.cars, TrainSettings{});
    for (size_t i = 0; i < c.flags.size(); ++i)
      EXPECT_EQ(t.cars()[i].cable_flags, c.flags[i]) << c.what << " " << i;
  }
  Train loco(specs({&engine}), TrainSettings{});
  EXPECT_EQ(loco.cars()[0].main_reservoir, 8.5f);
  EXPECT_EQ(loco.cars()[0].sand_left, -1);
}

TEST(Train, SettersClampTheirValuesAndWakeOnlyWhereTheyShould) {
  const auto wagon = make_wagon();
  // The count is held between 1 and 8 on both ways in, the settings at construction and the
  // setter: 0 becomes 1 and 20 becomes 8.
  for (uint32_t given : {0u, 20u}) {
    TrainSettings s;
    s.coupler_substeps = given;
    EXPECT_EQ(Train(specs(wagon, 1), s).settings().coupler_substeps, given ? 8u : 1u);
  }
  Train t(specs(wagon, 2), TrainSettings{});
  t.set_coupler_substeps(0);
  EXPECT_EQ(t.settings().coupler_substeps, 1u);
  t.set_coupler_substeps(20);
  EXPECT_EQ(t.settings().coupler_substeps, 8u);
  // The setter returns the resulting value, held between 0 and 1, so a caller can see what its
  // request became. Car 2 does not exist in this train of two, and the answer is 0.
  EXPECT_EQ(t.set_hand_brake(0, -0.5f), 0);
  EXPECT_EQ(t.set_hand_brake(1, 2), 1);
  EXPECT_EQ(t.set_hand_brake(2, 1), 0) << "out of range";

  struct Case {
    const char* what;
    void (*change)(Train&);
    bool wakes;
  } cases[] = {
      {"flags of kind 5", [](Train& train) { train.set_car_flags(0, 5, 0xFF, true); }, false},
      {"end flags", [](Train& train) { train.set_car_flags(0, 0, 0x01, true); }, true},
      {"hand brake", [](Train& train) { train.set_hand_brake(1, 0.5f); }, true},
      {"hand brake of a car past the end", [](Train& train) { train.set_hand_brake(7, 0.5f); }, false},
      {"distributor",
       [](Train& train) {
         train.set_distributor_modes(0, {1, 0, 2});
       },
       true},
      {"shoes",
       [](Train& train) {
         train.set_brake_shoes(0, {1, 1});
       },
       true},
      {"renew bogie 2", [](Train& train) { train.renew_brake_shoes(0, 2); }, false},
      {"DLL pressures",
       [](Train& train) {
         train.apply_dll_brake_outputs(0, {5, 0, 1, 4.8f, 4.8f, 9});
       },
       true},
      {"speed", [](Train& train) { train.add_speed(1); }, false},
      {"substeps", [](Train& train) { train.set_coupler_substeps(3); }, false},
      {"bogies", [](Train& train) { train.set_car_extents(0, -1, 3); }, false},
  };
  // Each change gets a sleeping train of its own, so a wake-up cannot carry over to the next case.
  // A change refused for its flag kind or car number leaves the train asleep, and so does added
  // speed: a caller cannot count on add_speed to wake it.
  for (const Case& c : cases) {
    Train u(specs(wagon, 2), TrainSettings{});
    u.set_asleep(true);
    c.change(u);
    EXPECT_EQ(u.asleep(), !c.wakes) << c.what;
  }
  // An unknown kind returns 0 and leaves the end flags alone. For a known kind the return value is
  // the whole set of flags after the change: 0x03 with 0x01 cleared is 0x02.
  EXPECT_EQ(t.set_car_flags(0, 5, 0xFF, true), 0);
  EXPECT_EQ(t.cars()[0].end_flags, 0x55);
  EXPECT_EQ(t.set_car_flags(0, 3, 0x03, true), 0x03);
  EXPECT_EQ(t.set_car_flags(0, 3, 0x01, false), 0x02);
  // The negative offset is stored as 0, while the 3 is kept as given.
  t.set_car_extents(1, -1, 3);
  EXPECT_EQ(t.cars()[1].bogie_offset, (std::array<float, 2>{0, 3}));
  // The first value is the brake pipe, where -1 is raised to 0. The fifth is the control chamber
  // and the sixth the main reservoir, whose 9 is dropped for a wagon.
  t.apply_dll_brake_outputs(1, {-1, 2, 3, 4, 5, 9});
  EXPECT_EQ(t.cars()[1].brake_pipe, 0);
  EXPECT_EQ(t.cars()[1].control_chamber, 5);
  EXPECT_EQ(t.cars()[1].main_reservoir, 0) << "a wagon has no main reservoir";
  t.add_speed(2);
  // Going to sleep also stops the train: the speed of 2 just added is gone.
  t.set_asleep(true);
  EXPECT_EQ(t.cars()[0].speed, 0);
  t.set_traffic_driven(true);
  EXPECT_TRUE(t.traffic_driven());
}

TEST(Train, PlacementClaimsTheJunctionsUnderTheTrainAndGivesThemUp) {
  // The network is declared before the trains and is therefore destroyed after them. A train's
  // destructor still takes its claims off the junctions, so this order has to stay.
  const auto net = passing_loop();
  const auto wagon = make_wagon(40000, 10);
  auto train = std::make_unique<Train>(specs(wagon, 5), TrainSettings{});
  std::string error;
  // Five wagons take about 50.4 m (three take 30.2 m), and at 0 m of node 2 the end of the track
  // lies right behind the front. After a refused first placement the train has no network, and its
  // pose and location queries give empty lists.
  EXPECT_FALSE(train->put_on_track(net.get(), 2, 0, true, &error));
  EXPECT_EQ(error, "not enough track behind the front for the train");
  EXPECT_FALSE(train->network());
  EXPECT_TRUE(train->car_poses().empty());
  EXPECT_TRUE(train->car_locations().empty());
  Train empty({}, TrainSettings{});
  EXPECT_FALSE(empty.put_on_track(net.get(), 2, 100, true, &error));
  EXPECT_EQ(error, "empty train");

  // Across the points: the junction is claimed by the train.
  ASSERT_TRUE(train->put_on_track(net.get(), 4, 20, true, &error)) << error;
  // With the front 20 m into node 4, the train reaches back about 30.4 m through points 3 into
  // node 2.
  EXPECT_TRUE(net->junction(3)->occupied);
  const auto poses = train->car_poses();
  ASSERT_EQ(poses.size(), 5u);
  for (const auto& car : poses) EXPECT_NEAR(car[0].z - car[1].z, 7.0, 1e-9) << "bogie 0 leads by 2 x 3.5 m";
  // A failed placement keeps where the train stood but not its claims.
  EXPECT_FALSE(train->put_on_track(net.get(), 2, 10, true, &error));
  // At 10 m the track behind is again too short. The old claims are gone although the new place
  // was refused, while the ends still stand where they were; occupy_track can therefore claim
  // points 3 again without a new placement.
  EXPECT_EQ(train->front()->node, 4);
  EXPECT_FALSE(net->junction(3)->occupied);
  train->occupy_track();
  EXPECT_TRUE(net->junction(3)->occupied);
  train->release_track();
  EXPECT_FALSE(holds_any(*net, train->id()));
  train->occupy_track();
  // Claims are recorded by id, and the id can no longer be asked for once the train is destroyed,
  // so it is read first.
  const uint64_t id = train->id();
  train.reset();
  EXPECT_FALSE(holds_any(*net, id)) << "a destroyed train gives up its claims";
}

TEST(Train, TheEndsStayATrainLengthApartWhereverItIsMoved) {
  const auto net = passing_loop();
  const auto wagon = make_wagon(40000, 10);
  Train train(specs(wagon, 3), TrainSettings{});  // 30.2 m: many moves are longer than the train
  ASSERT_TRUE(train.put_on_track(net.get(), 2, 200, true));
  // The fixed seed gives the same random numbers on each run, so a move number in a failure
  // message can be found again.
  std::mt19937 random(20);
  std::uniform_real_distribution<double> distance(-60, 60);
  for (int i = 0; i < 2000; ++i) {
    // On every seventh move one of the two sets of points is asked to change, with no train as the
    // holder, so that both branches come into play.
    if (i % 7 == 0) net->set_junction(random() % 2 ? 3 : 6, random() % 2, kNoHolder);
    train.advance(distance(random));
    // A copy of the rear walks one train length and must land on the front's node, offset and
    // direction; the train itself is not moved by the check. This holds as long as the points
    // between the ends still lead from one to the other. ASSERT ends the test at the first bad
    // move, since later moves start from its result.
    TrackTraveller walk = *train.rear();
    walk.move(train.length(), JunctionMode::plain, kNoHolder);
    ASSERT_EQ(walk.node, train.front()->node) << "move " << i;
    ASSERT_NEAR(walk.offset, train.front()->offset, 1e-6) << "move " << i;
    ASSERT_EQ(walk.forward, train.front()->forward) << "move " << i;
  }
  // Backwards the rear leads.
  train.advance(-1);
  // The leading end faces the way of travel. Moving backwards it is the rear with its direction
  // reversed, and the trailing end is the front unchanged; 1 m forwards makes the front lead
  // again.
  EXPECT_TRUE(train.state().rear_first);
  TrackTraveller turned = *train.rear();
  turned.forward = !turned.forward;
  EXPECT_EQ(train.leading_end(), turned);
  EXPECT_EQ(train.trailing_end(), train.front());
  train.advance(1);
  EXPECT_EQ(train.leading_end(), train.front());
  train.release_track();
  EXPECT_FALSE(holds_any(*net, train.id()));
}

}  // namespace
}  // namespace tarvelo::simulation
