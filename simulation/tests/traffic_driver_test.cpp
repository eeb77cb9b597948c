/*
 * Checks how a train's progress along its path becomes an acceleration. TrafficControl follows the
 * train along its run, plan_train_target turns that progress into a direction, a speed limit and
 * targets ahead, and TrafficDriver::control turns such a plan into a demand. Changes to a train's
 * position, stops or block points reach the plan through control.step, so the tests step the
 * controller before they plan. The caller keeps `wait` from one plan to the next, with -1 for no
 * wait running. The train is 12 m long and placed by its front, so its run begins 12 m behind the
 * given offset.
 */
#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "network_builder.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "traffic_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvelo::simulation {
namespace {

using testing::place;
using testing::traffic_train;

TrafficParams params() {
  TrafficParams p;
  p.max_speed = 20;
  p.curve_limits = default_traffic_table();
  return p;
}

TEST(TrafficDriver, ParametersAndTheCurveTable) {
  EXPECT_FLOAT_EQ(curve_speed(default_traffic_table(), 250), 11);
  EXPECT_FLOAT_EQ(curve_speed(default_traffic_table(), 150), 7);
  EXPECT_FLOAT_EQ(curve_speed(default_traffic_table(), 7000), 0);
  struct Case {
    float max_speed, acceleration, deceleration;
    const char* error;
  };
  constexpr float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {20, 0.4f, 0.5f, ""},
      {0, 0.4f, 0.5f, "TrainMaxSpeed must be positive"},
      {std::nanf(""), 0.4f, 0.5f, "TrainMaxSpeed must be positive"},
      {20, -1, 0.5f, "TrainAcceleration must be positive"},
      {inf, 0.4f, 0.5f, "TrainMaxSpeed must be finite"},
      {20, inf, 0.5f, "TrainAcceleration must be finite"},
      {20, 0.4f, std::nanf(""), "TrainDeceleration must be finite"},
      {20, 0.4f, -1, ""},  // the acceleration brakes too
  };
  // NaN as the maximum speed is reported as not positive, so the sign is checked first and in a
  // form NaN fails; infinity passes that and is caught as not finite. A negative deceleration is
  // accepted, a NaN one is not.
  for (const Case& c : cases) {
    TrafficParams p;
    p.max_speed = c.max_speed;
    p.acceleration = c.acceleration;
    p.deceleration = c.deceleration;
    EXPECT_EQ(p.check(), c.error) << c.max_speed << " " << c.acceleration << " " << c.deceleration;
  }
  const formats::WagonDefinition wagon = testing::make_wagon();
  const Train engine(testing::specs({&testing::traffic_engine(), &wagon}), TrainSettings{});
  const TrafficParams from_engine = traffic_params_for(engine, 30);
  EXPECT_FLOAT_EQ(from_engine.max_speed, 22.2f);
  EXPECT_FLOAT_EQ(from_engine.route_limit, 30);
  EXPECT_EQ(from_engine.curve_limits.size(), 10u);
  // With no engine to give a maximum speed, the route limit of 25 takes its place, and without a
  // usable route limit the result is 33.
  const Train wagons(testing::specs(wagon, 2), TrainSettings{});
  EXPECT_FLOAT_EQ(traffic_params_for(wagons, 25).max_speed, 25);
  EXPECT_FLOAT_EQ(traffic_params_for(wagons, -1).max_speed, 33);
}

TEST(TrafficDriver, PlanTargetsFromAuthoritySignalsAndCurves) {
  const auto line = testing::straight_line(5);
  TrafficControl control(*line);
  auto t = traffic_train(*line, control, 2, 100, true, place(2, 588));  // a 500 m run
  std::vector<Train*> trains{t.get()};
  control.set_stops(t->id(), {{3, 0, 200}});
  control.step(trains);
  TrafficDriver driver(params());
  float wait = -1;
  TargetPlan plan = plan_train_target(*t, control, nullptr, nullptr, TrainCategory::any, driver, wait, {});
  EXPECT_EQ(plan.direction, 1);
  EXPECT_FALSE(plan.holding);
  EXPECT_FLOAT_EQ(plan.limit, -1);
  ASSERT_EQ(plan.targets.size(), 1u);
  // A target reads speed, distance from the front, kind. The point at 200 m still holds, so the
  // train is to stop 10 m short of it, and its front is already 12 m along the run: 200 - 10 - 12
  // = 178.
  EXPECT_EQ(plan.targets[0], (TrainTarget{0, 190 - 12, 0}));
  control.set_block_point(3, 0, 3000);
  control.step(trains);
  plan = plan_train_target(*t, control, nullptr, nullptr, TrainCategory::any, driver, wait, {});
  EXPECT_EQ(plan.targets[0], (TrainTarget{0, 500 - 12 - 1, 0}));  // the end of the path

  TargetPlan signals;
  // A signal to stop at gives a target 10 m short of it, 80 - 10 = 70. A signal with a speed gives
  // one at the signal itself, with the speed scaled: 12 * 0.5 = 6 at 80 m.
  add_signal_targets(signals, NextSignal{true, 4, 80, 1, -1}, 0.5f);
  EXPECT_EQ(signals.targets, (TargetList{{0, 70, 0}}));
  signals.targets.clear();
  add_signal_targets(signals, NextSignal{true, 4, 80, 2, -1}, 0.5f);
  add_signal_targets(signals, NextSignal{false, 4, 80, 0, -1}, 0.5f);
  EXPECT_TRUE(signals.targets.empty());
  add_signal_targets(signals, NextSignal{true, 4, 80, 6, 12}, 0.5f);
  EXPECT_EQ(signals.targets, (TargetList{{6, 80, 0}}));

  // A train without an entry, or finished, stands.
  control.remove_train(t->id());
  EXPECT_TRUE(plan_train_target(*t, control, nullptr, nullptr, TrainCategory::any, driver, wait, {}).holding);
}

TEST(TrafficDriver, SpeedLimitsUnlessIgnored) {
  testing::NetworkBuilder b;
  b.straight(1, 100);
  b.end_node(1, {testing::at_start(2)});
  b.vector_node(2, std::vector<uint32_t>(6, 1), {testing::at_end(1), testing::at_start(3)});
  b.end_node(3, {testing::at_end(2)});
  b.speed_post(2, 300, 36);
  const auto network = b.build();
  const SpeedLimits limits(*network, 20);
  TrafficControl control(*network);
  auto t = traffic_train(*network, control, 2, 100, true, place(2, 580));
  std::vector<Train*> trains{t.get()};
  control.step(trains);
  TrafficParams p = params();
  p.speed_factor = 0.5f;
  float wait = -1;
  const TargetPlan plan =
      plan_train_target(*t, control, nullptr, &limits, TrainCategory::any, TrafficDriver(p), wait, {});
  EXPECT_FLOAT_EQ(plan.limit, 20 * 0.5f);
  ASSERT_EQ(plan.targets.size(), 2u);
  // The post's 36 km/h are 10 m/s, halved by the speed factor to 5. The post stands at 300 m and
  // the front at 100, hence 200 m.
  EXPECT_NEAR(plan.targets[1].speed, 10 * 0.5f, 1e-4);
  EXPECT_NEAR(plan.targets[1].distance, 200, 1e-3);
  p.ignore_limits = true;
  const TargetPlan ignored =
      plan_train_target(*t, control, nullptr, &limits, TrainCategory::any, TrafficDriver(p), wait, {});
  EXPECT_FLOAT_EQ(ignored.limit, -1);
  EXPECT_EQ(ignored.targets.size(), 1u);

  // A train standing 88 m ahead: within the 100 m looked at when standing.
  Train ahead(testing::specs({&testing::traffic_engine()}), TrainSettings{});
  ASSERT_TRUE(ahead.put_on_track(network.get(), 2, 200, true));
  trains.push_back(&ahead);
  // `trains` also holds the planned train itself, which must not become its own obstacle. The
  // other one has its front at 200 and its rear at 188, so the gap is 88 m, less 10 m to keep.
  const TargetPlan behind =
      plan_train_target(*t, control, nullptr, nullptr, TrainCategory::any, TrafficDriver(p), wait, trains);
  ASSERT_EQ(behind.targets.size(), 2u);
  EXPECT_EQ(behind.targets[1].kind, 1);
  EXPECT_NEAR(behind.targets[1].distance, 88 - 10, 1e-6);
}

TEST(TrafficDriver, CurvesLimitTheTrainAndAddTargetsAhead) {
  // 200 m straight, then a 250 m radius curve of 30 degrees in two sections.
  testing::NetworkBuilder b;
  b.straight(1, 200).curve(2, 250, 15);
  b.end_node(1, {testing::at_start(2)});
  b.vector_node(2, {1, 2, 2, 1}, {testing::at_end(1), testing::at_start(3)});
  b.end_node(3, {testing::at_end(2)});
  const auto network = b.build();
  // Each curve section is about 65.4 m long, so the curve ends near 331 m.
  const double curve_start = 200, curve_end = 200 + 2 * formats::track_curve_length(250, 15);
  TrafficControl control(*network);
  auto t = traffic_train(*network, control, 2, 100, true, place(2, curve_end + 150));
  std::vector<Train*> trains{t.get()};
  control.step(trains);
  TrafficParams p = params();
  p.speed_factor = 0.5f;
  // Curve limits apply all the same: ignore_limits drops the line's limits and posts, not the
  // curves.
  p.ignore_limits = true;
  TrafficDriver driver(p);
  float wait = -1;
  TargetPlan plan = plan_train_target(*t, control, nullptr, nullptr, TrainCategory::any, driver, wait, {});
  EXPECT_FLOAT_EQ(plan.limit, -1);
  ASSERT_EQ(plan.targets.size(), 2u);  // the path's end and one target for the whole curve
  EXPECT_FLOAT_EQ(plan.targets[1].speed, 11 * 0.5f);
  EXPECT_NEAR(plan.targets[1].distance, curve_start - 100, 0.01);

  // The front comes to 250 and the rear to 238, both beyond the curve's start at 200. The curve
  // now shows up as the plan's limit and no longer as a target ahead.
  t->advance(150);  // the whole train in the curve
  t->step();
  control.step(trains);
  ASSERT_GT(t->cars().front().curve_radius, 0);
  plan = plan_train_target(*t, control, nullptr, nullptr, TrainCategory::any, driver, wait, {});
  EXPECT_FLOAT_EQ(plan.limit, 11 * 0.5f);
}

TEST(TrafficDriver, AWaitAtAStopHoldsForItsTime) {
  const auto line = testing::straight_line(5);
  TrafficControl control(*line);
  auto t = traffic_train(*line, control, 2, 100, true, place(2, 400), {place(2, 112, {}, kPointWait)});
  // Stops carry their waiting time in the traced path, so copy it, change the time and assign it
  // again.
  TracedPath traced = *control.runs(t->id());
  traced.runs[0].stops[0].wait = 30;
  control.assign(t->id(), {}, std::move(traced));
  t->add_speed(0.02f);
  std::vector<Train*> trains{t.get()};
  control.step(trains);
  TrafficDriver driver(params());
  float wait = -1;
  int held = 0;
  // 30 s at 0.05 s a tick are 600 ticks; the bound of 700 ends the loop if the wait never does.
  // The controller is not stepped in here: planning itself counts the wait and moves next_stop on
  // when it is over.
  for (; held < 700; ++held) {
    const TargetPlan plan =
        plan_train_target(*t, control, nullptr, nullptr, TrainCategory::any, driver, wait, {});
    if (!plan.holding) break;
    ASSERT_EQ(plan.targets.back(), (TrainTarget{0, 11, 0}));
  }
  EXPECT_NEAR(held, 600, 1);
  EXPECT_FLOAT_EQ(wait, -1);
  EXPECT_EQ(control.progress(t->id())->next_stop, 1u);
}

TEST(TrafficDriver, ControlDemands) {
  const auto line = testing::straight_line(5);
  Train t(testing::specs({&testing::traffic_engine()}), TrainSettings{});
  ASSERT_TRUE(t.put_on_track(line.get(), 2, 100, true));
  TrafficDriver driver(params());  // a 0.4, b 0.5
  struct Case {
    const char* what;
    float speed;
    TargetPlan plan;
    float demand;
  };
  // From 10 m/s at 0.5 m/s² the train needs 10² / (2 * 0.5) = 100 m to stop. A target at 10 m is
  // inside that and brakes harder than 0.5, harder still for a train ahead; at 300 m gentle
  // braking has begun, and at 1000 m the train still accelerates.
  const Case cases[] = {
      {"starting off", 0, TargetPlan{1, false, -1, {}}, 0.4f},
      {"at the speed", 20, TargetPlan{1, false, -1, {}}, 0},
      {"rolling back", -1, TargetPlan{1, false, -1, {}}, 1.0f},
      {"holding", 5, TargetPlan{1, true, -1, {}}, -0.5f},
      {"inside the braking distance", 10, TargetPlan{1, false, -1, {{0, 10, 0}}}, -1.0f},
      {"a train ahead inside it", 10, TargetPlan{1, false, -1, {{0, 10, 1}}}, -2.0f},
      {"far from the target", 10, TargetPlan{1, false, -1, {{0, 1000, 0}}}, 0.4f},
      {"in the braking zone", 10, TargetPlan{1, false, -1, {{0, 300, 0}}}, -0.25f},
      {"a limit below the speed", 15, TargetPlan{1, false, 10, {}}, -0.5f},
      {"running rear first", 0, TargetPlan{-1, false, -1, {}}, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // add_speed adds to the present speed, so take that off first; the train is shared by all
    // cases. A case's speed and demand count along the plan's direction, so running rear first
    // turns 0.4 into an acceleration of -0.4.
    t.add_speed(c.speed * static_cast<float>(c.plan.direction) - t.cars().front().speed);
    driver.control(0.05, t, c.plan);
    EXPECT_NEAR(driver.demand(), c.demand, 1e-5);
    EXPECT_NEAR(t.traffic_acceleration(), c.demand * static_cast<float>(c.plan.direction), 1e-5);
  }
  // This reads what the last case left behind, so that case has to stay a start from standing.
  EXPECT_FLOAT_EQ(driver.throttle(), 1);  // full demand from standing
}

}  // namespace
}  // namespace tarvelo::simulation
