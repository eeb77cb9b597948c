// Track following: buffer stops, the junction hand-over when a train reverses, rail events under
// the bogies, derailed cars tipping and falling, pushes, and the car bodies on their springs.
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"
#include "train_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::fixed_force;
using testing::make_engine;
using testing::make_wagon;
using testing::NetworkBuilder;
using testing::specs;
using testing::straight_line;

// Events store their kind as a plain uint8_t, so the enumerator is cast before comparing.
size_t count(const std::vector<TrainEvent>& events, TrainEventKind kind) {
  return static_cast<size_t>(std::count_if(events.begin(), events.end(),
                                           [&](const TrainEvent& e) { return e.kind == uint8_t(kind); }));
}

// end 1 - node 2 (300 m) - points 3 (clear 50 m behind) - node 4 (200 m) - end 5.
std::unique_ptr<TrackNetwork> points_line() {
  // The straight route over node 4 is the one the points give unless set otherwise; the other
  // leads over node 6 to end 7. Trains are given a plain pointer to the network, so the caller
  // must keep the result alive as long as they run.
  NetworkBuilder b;
  b.straight(1, 100).junction_shape(30, 0, 50);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1, 1, 1}, {at_end(1), at_start(3)});
  b.junction(3, 30, {at_end(2), at_start(4), at_start(6)});
  b.vector_node(4, {1, 1}, {at_end(3), at_start(5)}, 0, 300);
  b.end_node(5, {at_end(4)});
  b.vector_node(6, {1}, {at_end(3), at_start(7)}, 5, 300);
  b.end_node(7, {at_end(6)});
  return b.build();
}

TEST(TrainMotion, BufferStopsStopTheTrainAndDerailItsLeaderAbove0_5) {
  const auto net = straight_line(3);
  auto weak = make_wagon();
  weak.derail_buffer_force = 1000;
  struct Case {
    const char* what;
    float speed;
    const formats::WagonDefinition* followers;
    std::vector<uint8_t> derailed;
  } cases[] = {
      {"0.4 m/s", 0.4f, nullptr, {0, 0, 0}},
      {"0.6 m/s: the leader; followers without a buffer force limit hold", 0.6f, nullptr, {1, 0, 0}},
      {"0.6 m/s: weak followers go too", 0.6f, &weak, {1, 1, 1}},
  };
  const auto engine = make_engine();
  const auto wagon = make_wagon();
  for (const Case& c : cases) {
    const auto* f = c.followers ? c.followers : &wagon;
    // The head starts 0.5 m short of the end of the 300 m node. Even at 0.4 m/s it gets there in
    // 1.25 s, or 25 steps of 0.05 s, so the 40 steps below also cover some time at the stop, in
    // which no second event may come.
    Train t(specs({&engine, f, f}), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 299.5, true));
    t.add_speed(c.speed);
    std::vector<TrainEvent> events;
    for (int i = 0; i < 40; ++i) {
      t.step();
      for (const TrainEvent& e : take_train_events(t)) events.push_back(e);
    }
    EXPECT_EQ(count(events, TrainEventKind::end_of_track), 1u) << c.what;
    EXPECT_TRUE(t.state().at_end) << c.what;
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(t.cars()[i].derailed, c.derailed[i]) << c.what << " car " << i;
      EXPECT_EQ(t.cars()[i].speed, 0) << c.what;
    }
    EXPECT_EQ(count(events, TrainEventKind::derailed),
              static_cast<size_t>(std::count(c.derailed.begin(), c.derailed.end(), 1)))
        << c.what;
    // Only the case with weak followers derails the last car; the two followers must slide to
    // opposite sides.
    if (c.derailed[2]) {
      EXPECT_EQ(t.cars()[1].slide_drift, -t.cars()[2].slide_drift) << "drifts alternate";
    }
    EXPECT_NEAR(t.front()->offset, 300, 1e-9) << c.what;
  }
  // Pressing on raises nothing more until the train has moved away once.
  Train t(specs({&engine, &wagon}), TrainSettings{});
  // 20000 N on 100 t gives about 0.2 m/s², so the 0.1 m takes about 20 of the 30 steps and ends
  // near 0.2 m/s, too slow to derail the engine.
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 299.9, true));
  t.set_controller(0, fixed_force(20000));
  size_t stops = 0;
  for (int i = 0; i < 30; ++i) {
    t.step();
    stops += count(take_train_events(t), TrainEventKind::end_of_track);
  }
  EXPECT_EQ(stops, 1u);
  t.set_controller(0, fixed_force(-20000));
  // These steps do not collect their events, so whatever they raise is counted in the next loop.
  // The total of 2 therefore also shows that backing away raises no stop of its own.
  for (int i = 0; i < 20; ++i) t.step();
  EXPECT_FALSE(t.state().at_end);
  t.set_controller(0, fixed_force(20000));
  for (int i = 0; i < 60; ++i) {
    t.step();
    stops += count(take_train_events(t), TrainEventKind::end_of_track);
  }
  EXPECT_EQ(stops, 2u);
}

TEST(TrainMotion, AReversingTrainDropsTheClearanceItOwes) {
  const auto net = points_line();
  const auto wagon = make_wagon(40000, 10);
  Train t(specs(wagon, 2), TrainSettings{});  // 20.1 m
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 290, true));
  // A reference to the network's own state, not a copy, so each advance below shows in it.
  const JunctionState& j = *net->junction(3);
  t.advance(20);  // the head is over the points
  EXPECT_TRUE(j.occupied);
  EXPECT_TRUE(t.state().clearing.empty());
  // The head goes from 310 to 330 m and the tail from 289.9 to 309.9 m, counted from the start of
  // node 2 with the points at 300. The countdown starts at the full 50 m: the 9.9 m already run in
  // this move are not taken off, and only the next move lowers it to 30.
  t.advance(20);  // the tail passes them by 9.9 m
  ASSERT_EQ(t.state().clearing, std::vector<uint32_t>{3});
  EXPECT_NEAR(j.clearance.at(t.id()), 50, 1e-9);
  t.advance(20);
  EXPECT_NEAR(j.clearance.at(t.id()), 30, 1e-9);
  // The tail returns to 294.9 m while the head is at 315 m, so the train stands across the points
  // again. The remaining 30 m must go, or the countdown could free points that are still under the
  // train.
  t.advance(-35);  // the tail comes back over the points
  EXPECT_TRUE(t.state().clearing.empty());
  EXPECT_FALSE(j.clearance.contains(t.id()));
  EXPECT_TRUE(j.occupied) << "the end that now leads holds it";
  // The head backs from 315 to 285 m. Leaving this way frees the points at once, with no
  // countdown.
  t.advance(-30);  // and the head leaves it behind
  EXPECT_FALSE(j.occupied);
  // The head runs to 365 m and the tail to 344.9 m. The points must stay held although neither end
  // stands on them after the move; 40 m more leave 10 of the 50, and the last 12 use them up.
  t.advance(80);  // both ends over the points in one move: the tail's countdown stands
  EXPECT_TRUE(j.occupied);
  EXPECT_NEAR(j.clearance.at(t.id()), 50, 1e-9);
  t.advance(40);
  EXPECT_TRUE(j.occupied) << "10 m short of the clearance";
  t.advance(12);
  EXPECT_FALSE(j.occupied);
  EXPECT_TRUE(t.state().clearing.empty());
  EXPECT_FALSE(j.clearance.contains(t.id()));
}

TEST(TrainMotion, BogiesRaiseRailJointAndNodeEvents) {
  const auto net = points_line();
  const auto wagon = make_wagon(40000, 10);  // bogies 3.5 m either side of the centre
  for (const uint8_t model : {uint8_t{0}, uint8_t{1}}) {
    // The joint model belongs to the network, not to the train, so it stays in force for later
    // trains until set again.
    net->set_rail_joints(model);
    Train t(specs(wagon, 1), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 125, true));
    EXPECT_TRUE(take_train_events(t).empty()) << "no events until the bogies have been seen";
    t.add_speed(5);
    std::vector<TrainEvent> events;
    for (int i = 0; i < 60; ++i) {  // 15 m: bogie 1 from 116.5 to 131.5 m, bogie 0 from 123.5 to 138.5
      t.step();
      for (const TrainEvent& e : take_train_events(t)) events.push_back(e);
    }
    // Joints every 50 m (the simple model) or every 25 m (the rail model on a short node).
    const std::vector<TrainEvent> expected =
        model == 0 ? std::vector<TrainEvent>{} : std::vector<TrainEvent>{{0, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(events, expected) << int{model};
  }
  net->set_rail_joints(0);
  Train t(specs(wagon, 1), TrainSettings{});
  // The bogies start at 293.6 and 286.6 m and run 20 m, so both cross onto node 4 at 300 m. With
  // steps of 0.25 m, the odd 0.1 m keeps either from landing exactly on the boundary.
  ASSERT_TRUE(t.put_on_track(net.get(), 2, 295.1, true));
  t.add_speed(5);
  std::vector<TrainEvent> events;
  for (int i = 0; i < 80; ++i) {
    t.step();
    for (const TrainEvent& e : take_train_events(t)) events.push_back(e);
  }
  EXPECT_EQ(events, (std::vector<TrainEvent>{{1, 0, 0}, {1, 0, 1}})) << "each bogie onto node 4 once";
}

TEST(TrainMotion, ATippingCarFallsAndDragsItsNeighbours) {
  const auto net = straight_line(5);
  auto weak = make_wagon();
  weak.derail_buffer_force = 1000;
  const auto wagon = make_wagon();
  for (const bool weak_neighbours : {false, true}) {
    const auto* n = weak_neighbours ? &weak : &wagon;
    Train t(specs({n, &wagon, n}), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 200, true));
    t.derail_car(1, nullptr);
    EXPECT_EQ(t.cars()[1].derail_state, 1);
    EXPECT_NEAR(t.cars()[1].tilt_target, 0.1f, 1e-6);
    t.push_car(1, 4e6f, {1, 0, 0}, 1);  // a hard push across: full lean
    EXPECT_NEAR(t.cars()[1].tilt_target, 1.8f, 1e-6);
    t.step();
    const auto& c = t.cars();
    EXPECT_TRUE(c[1].fallen);
    // The mask looks at four bits only: the two low ones must be set and the two high ones clear,
    // whatever the others hold. Each neighbour is then checked at the end that faces the fallen
    // car, 0x02 on the car ahead and 0x01 on the car behind.
    EXPECT_EQ(c[1].end_flags & 0xC3, 0x03) << "hoses off, end valves open";
    EXPECT_TRUE(c[0].end_flags & 0x02);
    EXPECT_TRUE(c[2].end_flags & 0x01);
    if (weak_neighbours) {
      // Neighbours with a low buffer force limit are dragged into tipping, though with a smaller
      // lean than the 1.8 of the fallen car. Those without a limit stay on the rails, and both
      // couplings of the middle car are flagged instead, each on the two cars it joins.
      EXPECT_EQ(c[0].derail_state, 1);
      EXPECT_EQ(c[2].derail_state, 1);
      EXPECT_NEAR(c[0].tilt_target, 1.35f, 1e-6);
    } else {
      EXPECT_FALSE(c[0].derailed || c[2].derailed);
      EXPECT_TRUE(c[0].coupling_flags & 0x20);
      EXPECT_TRUE(c[1].coupling_flags & 0x10);
      EXPECT_TRUE(c[1].coupling_flags & 0x20);
      EXPECT_TRUE(c[2].coupling_flags & 0x10);
    }
    const float pipe = c[1].brake_pipe;
    t.step();
    EXPECT_LT(t.cars()[1].brake_pipe, pipe) << "its pipe vents";
  }
}

TEST(TrainMotion, PushesNudgeABodyUnlessTheyBreakTheCarsBufferForce) {
  const auto net = straight_line(5);
  // The nudge is force over mass, 1000 / 40000 = 0.025, and is capped at 0.3; 1e9 N would
  // otherwise give 25000. A buffer force of 0 means no limit, not a limit of zero. A push that
  // derails the car leaves its body offset at 0.
  struct Case {
    const char* what;
    float buffer_force;
    float force;
    bool derails;
    float along;
  } cases[] = {
      {"1000 N on a strong car", 5000, 1000, false, 1000.0f / 40000},
      {"no limit given", 0, 1e9f, false, 0.3f},
      {"over the limit", 500, 1000, true, 0},
  };
  for (const Case& c : cases) {
    auto w = make_wagon(40000);
    w.derail_buffer_force = c.buffer_force;
    Train t(specs(w, 1), TrainSettings{});
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 200, true));
    t.push_car(0, c.force, {0, 0, 1}, 1);
    EXPECT_EQ(t.cars()[0].derail_state == 2, c.derails) << c.what;
    EXPECT_NEAR(t.cars()[0].body_offset[2], c.along, 1e-6) << c.what;
  }
}

TEST(TrainMotion, BodiesSwayWithinTheirLimits) {
  const auto net = points_line();
  const auto wagon = make_wagon(40000, 10);
  for (const uint8_t model : {uint8_t{0}, uint8_t{1}}) {
    TrainSettings s;
    s.body_motion = model;
    Train t(specs(wagon, 3), s);
    ASSERT_TRUE(t.put_on_track(net.get(), 2, 150, true));
    net->set_junction(3, 1, kNoHolder);  // through the curve of the points
    t.add_speed(15);
    float most = 0, bounce = 0;
    for (int i = 0; i < 40; ++i) {
      t.step();
      for (const auto& c : t.cars()) {
        most = std::max(most, std::fabs(c.body_offset[0]));
        bounce = std::max(bounce, std::fabs(c.body_offset[1]));
      }
    }
    EXPECT_GT(most, 0) << int{model};
    // Both models must sway, but only model 0 is held to a range, 0.06 with a margin of 0.01, and
    // to some vertical movement. Its cars need seeds that are not zero and differ, so that they do
    // not all move alike.
    if (model == 0) {
      EXPECT_LE(most, 0.06f + 0.01f);
      EXPECT_GT(bounce, 0);
      EXPECT_NE(t.cars()[0].body_model.seed, 0u);
      EXPECT_NE(t.cars()[0].body_model.seed, t.cars()[1].body_model.seed);
    }
    // Changing the model must put the bodies back to rest, or offsets left by one model would
    // carry over into the other.
    t.set_body_motion(model ? 0 : 1);
    for (const auto& c : t.cars()) EXPECT_EQ(c.body_offset, (std::array<float, 3>{}));
  }
}

}  // namespace
}  // namespace tarvelo::simulation
