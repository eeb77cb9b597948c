// The parts of a step around the dynamics: traffic mode, brake forces, pipe vents and the
// driver's valve on the pipe, the EP brake, resistance and curve derailment.
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::make_engine;
using testing::make_wagon;
using testing::NetworkBuilder;
using testing::specs;
using testing::straight_line;

// The numbers below rest on a step of 0.05 s. In traffic mode one set acceleration applies to the
// whole train, and a train that slows down stops at zero instead of starting to run backwards.
TEST(TrainStep, TrafficModeMovesTheTrainAsOneBody) {
  const auto net = straight_line(10);
  const auto wagon = make_wagon();
  Train t(specs(wagon, 3), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  t.add_speed(0.02f);
  t.set_traffic_driven(true);
  t.set_traffic_acceleration(-1);
  const double front = t.front()->offset;
  t.step();
  for (const auto& c : t.cars()) {
    EXPECT_EQ(c.speed, 0) << "0.02 - 0.05 crosses zero";
    // The acceleration reported is the one that took place, not the -1 that was set: (0 - 0.02) /
    // 0.05 = -0.4.
    EXPECT_NEAR(c.acceleration, -0.4f, 1e-6);
  }
  EXPECT_EQ(t.front()->offset, front);
  t.set_traffic_acceleration(2);
  for (int i = 0; i < 10; ++i) t.step();
  EXPECT_NEAR(t.cars()[2].speed, 1.0, 1e-5);
  // Speed is raised before the position moves, so the first step already covers 0.1 m/s for 0.05
  // s. Ten steps give 0.1 x 55 x 0.05 = 0.275 m; moving first would give 0.1 x 45 x 0.05 = 0.225
  // m.
  EXPECT_NEAR(t.front()->offset - front, 0.1 * (1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10) * 0.05, 1e-5);
  EXPECT_NEAR(t.cars()[0].travelled, t.front()->offset - front, 1e-9);
}

TEST(TrainStep, BrakeForcesComeFromCylindersHandBrakesAndChocks) {
  const auto net = straight_line(10);
  const auto wagon = make_wagon(40000);  // 80 kN hand brake, 200 kN at 4.36 atm
  Train t(specs(wagon, 3), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  // Each car gets one source of force, so the three can be told apart. The two chock bits give 10
  // kN each and half a hand brake gives 0.5 x 80 = 40 kN. The third of the pressures is the brake
  // cylinder: 2.18 / 4.36 x 200 = 100 kN.
  t.set_car_flags(0, 3, 0x03, true);
  t.set_hand_brake(1, 0.5f);
  t.apply_dll_brake_outputs(2, {5, 0, 2.18f, 4.8f, 4.8f, 0});
  t.step();
  EXPECT_EQ(t.cars()[0].brake_force, 20000) << "a chock at each end";
  EXPECT_EQ(t.cars()[1].brake_force, 40000);
  EXPECT_NEAR(t.cars()[2].brake_force, 100000, 1);
}

TEST(TrainStep, VentsLowerThePipe) {
  const auto net = straight_line(10);
  const auto wagon = make_wagon();
  {
    Train t(specs(wagon, 1), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    t.set_car_flags(0, 2, 0x10, true);
    std::vector<float> pipe;
    // From 5 atm the pipe reads 4.1, 3.2, 2.3, 1.4, 0.5 and then 0. The sixth step would lead to
    // -0.4, so the last value shows that the pressure is held at zero.
    for (int i = 0; i < 6; ++i) {
      t.step();
      pipe.push_back(t.cars()[0].brake_pipe);
    }
    EXPECT_NEAR(pipe[0], 4.1f, 1e-5) << "the emergency valve: 0.9 atm a step";
    EXPECT_EQ(pipe[5], 0);
    EXPECT_GT(pipe[4], 0);
  }
  {
    // An open end valve on a disconnected hose vents 0.5 atm a step.
    Train t(specs(wagon, 2), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    // Passing false clears the bit, here on the last car. One step takes its pipe from 5 to about
    // 4.5 atm, and the check allows anything below 4.6.
    t.set_car_flags(1, 0, 0x80, false);
    t.step();
    EXPECT_LT(t.cars()[1].brake_pipe, 4.6f);
    EXPECT_GT(t.cars()[1].brake_cylinder, 0) << "the distributor applies the brake";
  }
  {
    // The driver's valve draws the pipe down along the train, slower far away: 30 / d.
    auto long_engine = make_engine(60000, 300);
    Train t(specs({&long_engine, &wagon}), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    // A flow of -0.5 atm/s over 0.05 s takes 0.025 atm at the engine. With d near 300 m the
    // wagon's share is 30 / 300, so it loses 0.0025 atm; the tolerance accepts a d of roughly 268
    // to 341 m.
    t.set_controller(0, testing::fixed_pipe_flow(-0.5f));
    t.step();
    EXPECT_NEAR(5 - t.cars()[0].brake_pipe, 0.025, 1e-4);
    EXPECT_NEAR(5 - t.cars()[1].brake_pipe, 0.0025, 3e-4);
  }
  {
    // Drawn down for good, the pipe ends empty: not a few 1e-44 atm held for ever.
    const auto engine = make_engine();
    Train t(specs({&engine, &wagon, &wagon}), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    t.set_controller(0, testing::fixed_pipe_flow(-0.5f));
    // 3000 steps are 150 s. The comparison that follows has to be exact, because a tolerance would
    // accept the leftover: a float can hold values down to about 1e-45, where a pressure that
    // shrinks by a share of itself can linger.
    for (int i = 0; i < 3000; ++i) t.step();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(t.cars()[i].brake_pipe, 0) << i;
  }
}

TEST(TrainStep, TheDriversValveAppliesAndReleasesTheTrainsBrakes) {
  const auto net = straight_line(10);
  const auto engine = make_engine();
  const auto wagon = make_wagon();
  Train t(specs({&engine, &wagon, &wagon, &wagon}), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  const auto h = make_keyboard_controller(t, 0);
  for (int i = 0; i < 20; ++i) t.step();
  for (const auto& c : t.cars()) EXPECT_EQ(c.brake_cylinder, 0) << "running position keeps the brakes off";
  // The controller stays reachable through h, so changing its valve between steps acts as the
  // driver's hand. Here position 5 lowers the pipe and position 0 fills it again.
  h->valve_position = 5;
  for (int i = 0; i < 40; ++i) t.step();
  EXPECT_LT(t.cars()[0].brake_pipe, 4.6f);
  // The engine is judged by its pipe and the wagons by their cylinders, hence the start at 1. The
  // 40 steps are 2 s, so the reduction has to reach the last wagon within that time.
  for (size_t i = 1; i < 4; ++i) EXPECT_GT(t.cars()[i].brake_cylinder, 0.3f) << i;
  EXPECT_LT(h->equalising, 4.7f);
  h->valve_position = 0;
  // Release gets 60 s against the 2 s for applying. The cylinders must then be exactly empty, and
  // the pipe is read on the last car, the farthest from the valve.
  for (int i = 0; i < 1200; ++i) t.step();
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ(t.cars()[i].brake_cylinder, 0) << i;
  EXPECT_GT(t.cars()[3].brake_pipe, 4.9f);
}

TEST(TrainStep, TheEpDemandReachesEveryCarOnTheCable) {
  const auto net = straight_line(10);
  auto engine = make_engine();
  auto wagon = make_wagon();
  // The equipment bit goes into the vehicle data before the train is built from it; the plain
  // wagon is left without the added bit.
  engine.brakes.system |= formats::BrakeEquipment::electro_pneumatic;
  wagon.brakes.system |= formats::BrakeEquipment::electro_pneumatic;
  const auto plain = make_wagon();
  Train t(specs({&wagon, &engine, &wagon, &wagon, &plain, &wagon}), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  t.set_car_flags(3, 0, 0x20, true);  // the EP cable is off behind car 3
  const auto h = make_keyboard_controller(t, 1);
  h->ep_brake = true;
  h->valve_position = 4;
  for (int i = 0; i < 10; ++i) t.step();
  // The engine is car 1, so the demand runs forward to car 0 as well as back to car 3. Car 5 has
  // the equipment and still gets nothing: what lies between it and the engine counts too.
  const std::vector<bool> reached{true, true, true, true, false, false};
  for (size_t i = 0; i < reached.size(); ++i) {
    // A negative ep_target means that no demand reached the car; a target of 0 already counts as
    // reached.
    EXPECT_EQ(t.cars()[i].ep_target >= 0, reached[i]) << i;
    if (reached[i]) {
      EXPECT_GT(t.cars()[i].brake_cylinder, 0) << i;
    }
  }
}

TEST(TrainStep, ResistanceIsAFiniteForceThatOpposesTheDrive) {
  const auto net = straight_line(10, 0.01f);
  struct Case {
    const char* what;
    std::array<float, 5> friction;
    float speed;
    double resistance;
  } cases[] = {
      {"at rest", {1000, 1, 0, 0, 0}, 0, 1000},
      {"the slow range", {1000, 2, 5, 0, 0}, 2, 4000},
      {"the fast range", {100, 2, 1, 50, 2}, 3, 100 + 1 + 50 * (4 + 1)},
      {"a negative speed to a fractional power", {100, 0.5f, -1, 0, 0}, 0, 0},
      {"negative content", {-100, 1, 0, 0, 0}, 0, 0},
  };
  // The fast case expects 100 + 1 + 250 = 351 N. The case after it leads to -1 raised to the power
  // 0.5, for which std::pow gives NaN, and must yield 0. A negative first term must yield 0 as
  // well, or resistance would push the car.
  for (const Case& c : cases) {
    auto w = make_wagon(40000);
    w.friction = c.friction;
    Train t(specs(w, 1), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
    t.add_speed(c.speed);
    t.step();
    // The expected values belong to the speed before the step. In the fast case the step changes
    // the speed by about (4000 - 351) / 40000 x 0.05 = 0.0046 m/s, and a resistance taken from the
    // new speed would miss the 1e-3 tolerance.
    EXPECT_NEAR(t.cars()[0].resistance, c.resistance, 1e-3) << c.what;
  }
  // A standing car on the grade: gravity gives 4000 N, its 1000 N resistance takes a quarter.
  auto w = make_wagon(40000);
  w.friction = {1000, 1, 0, 0, 0};
  Train t(specs(w, 1), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 500, true));
  t.step();
  // With g taken as 10, the net force of 3000 N on 40000 kg is 0.075 m/s2, and 0.05 s of it gives
  // 0.00375 m/s.
  EXPECT_NEAR(t.cars()[0].speed, (40000 * 10 * std::sin(t.cars()[0].slope) - 1000) / 40000 * 0.05, 1e-6);
  // An engine far over its top speed runs against ten times its resistance at least.
  auto e = make_engine();
  e.friction = {1000, 1, 0, 0, 0};
  const auto level = straight_line(10);
  Train fast(specs(e, 1), TrainSettings{});
  ASSERT_TRUE(fast.put_on_track(level.get(), 2, 500, true));
  fast.add_speed(30);
  fast.step();
  EXPECT_GE(fast.cars()[0].resistance, 10000);
}

TEST(TrainStep, ACarTipsOverOnlyWhenItsCurveForceExceedsTheRailForce) {
  NetworkBuilder b;
  b.curve(1, 300, 90);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(3)});
  b.end_node(3, {at_end(2)});
  const auto net = b.build();
  auto w = make_wagon(80000, 10);
  w.derail_rail_force = 240000;
  // The two speeds sit at the limit and just past it. At 30 m/s the curve force is 80000 x 900 /
  // 300 = 240000 N, equal to the rail force and not above it; at 30.5 m/s it is about 248067 N.
  for (const auto& [speed, tips] : {std::pair{30.0f, false}, {30.5f, true}}) {
    Train t(specs(w, 1), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 200, true));
    EXPECT_EQ(t.cars()[0].curve_radius, 300);
    t.add_speed(speed);
    t.step();
    EXPECT_EQ(t.cars()[0].derail_state == 1, tips) << speed;
    // A tipped car shows both in its own state and as one event taken from the train; a car that
    // stays upright must leave no such event.
    const auto events = take_train_events(t);
    const auto derailed = std::count_if(events.begin(), events.end(), [](const TrainEvent& e) {
      return e.kind == uint8_t(TrainEventKind::derailed);
    });
    EXPECT_EQ(derailed, tips ? 1 : 0) << speed;
    // The curve adds 7 / 300 x 80000 = 1866.7 N of resistance, the same whether the car tips or
    // not.
    EXPECT_NEAR(t.cars()[0].resistance, 7.0 / 300 * 80000, 1e-2);
  }
}

}  // namespace
}  // namespace tarvelo::simulation
