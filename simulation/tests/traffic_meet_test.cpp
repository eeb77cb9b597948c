// Traffic trains meeting on single track, driven the whole way: the controller's targets, the
// driver's demands and the trains' own steps.
#include "network_builder.h"
#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "traffic_fixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::place;
using testing::traffic_train;

struct Unit {
  std::unique_ptr<Train> train;
  TrafficDriver driver;
  float wait = -1;
};

TrafficParams driving() {
  TrafficParams p;
  p.max_speed = 15;
  p.curve_limits = default_traffic_table();
  return p;
}

class Meet {
 public:
  Meet(const TrackNetwork& network, TrafficSettings settings, std::set<uint32_t> single)
      : network_(network), control_(network, settings), single_(std::move(single)) {}

  void add(uint32_t node, double offset, bool forward, PathPoint end) {
    units_.push_back(
        {traffic_train(network_, control_, node, offset, forward, std::move(end)), TrafficDriver(driving())});
    trains_.push_back(units_.back().train.get());
  }

  // One tick as the train view runs it; false when two trains facing each other hold legs of
  // one single-track node.
  bool tick() {
    for (Unit& u : units_) {
      const TargetPlan plan = plan_train_target(*u.train, control_, nullptr, nullptr, TrainCategory::any,
                                                u.driver, u.wait, trains_);
      u.driver.control(0.05, *u.train, plan);
    }
    for (Unit& u : units_) {
      u.train->step();
      take_train_events(*u.train);
    }
    control_.step(trains_);
    for (size_t i = 0; i < units_.size(); ++i) {
      for (size_t j = i + 1; j < units_.size(); ++j) {
        for (const OccupiedLeg& a : progress(i).occupied_legs) {
          for (const OccupiedLeg& b : progress(j).occupied_legs) {
            if (a.node == b.node && a.forward != b.forward && single_.count(a.node)) return false;
          }
        }
      }
    }
    return true;
  }
  bool finished() const {
    for (size_t i = 0; i < units_.size(); ++i) {
      if (!progress(i).finished) return false;
    }
    return true;
  }
  const TrafficProgress& progress(size_t i) const { return *control_.progress(units_[i].train->id()); }
  const Train& train(size_t i) const { return *units_[i].train; }

 private:
  const TrackNetwork& network_;
  TrafficControl control_;
  std::set<uint32_t> single_;
  std::vector<Unit> units_;
  std::vector<Train*> trains_;
};

// Straight sections: 1 of 300 m, 2 of 1000 m, 3 of 400 m; one junction shape.
testing::NetworkBuilder sections() {
  testing::NetworkBuilder b;
  b.straight(1, 300).straight(2, 1000).straight(3, 400).junction_shape(50, 0);
  return b;
}

// AW (2) and BW (3), 300 m from end nodes 1 and 4, meet at junction 20 before the start of
// node 5 (1000 m), whose end runs into the trunk of `next`.
void west_end(testing::NetworkBuilder& b, uint32_t next) {
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_end(20)});
  b.end_node(4, {at_start(3)});
  b.vector_node(3, {1}, {at_end(4), at_end(20)});
  b.junction(20, 50, {at_start(5), at_end(2), at_end(3)});
  b.vector_node(5, {2}, {at_start(20), at_start(next)});
}

// Junction `at` past the end of `trunk` opens into nodes `a` and `c` (300 m), ending at end nodes
// a + 100 and c + 100.
void east_end(testing::NetworkBuilder& b, uint32_t at, uint32_t trunk, uint32_t a, uint32_t c) {
  b.junction(at, 50, {at_end(trunk), at_start(a), at_start(c)});
  for (const uint32_t n : {a, c}) {
    b.vector_node(n, {1}, {at_end(at), at_start(n + 100)});
    b.end_node(n + 100, {at_end(n)});
  }
}

// AW (2) and BW (3) - junction 20 - S (5, 1000 m) - junction 21 - AE (6) and BE (8).
std::unique_ptr<TrackNetwork> single_track() {
  testing::NetworkBuilder b = sections();
  west_end(b, 21);
  east_end(b, 21, 5, 6, 8);
  return b.build();
}

TEST(TrafficMeet, TrainsFromBothEndsOfASingleTrack) {
  const auto network = single_track();
  Meet meet(*network, {}, {5});
  meet.add(2, 200, true, place(6, 200));
  meet.add(8, 100, false, place(3, 100));
  bool waited_outside = false;
  int ticks = 0;
  for (; ticks < 20000 && !meet.finished(); ++ticks) {
    ASSERT_TRUE(meet.tick()) << "tick " << ticks;
    const TrafficProgress& b = meet.progress(1);
    // The first wait is the head-on one; later it may queue there behind the other's claim.
    if (!waited_outside && b.waits && b.target_junction == 21 && b.blocking_train == meet.train(0).id()) {
      const auto& queue = network->junction(21)->requests;
      EXPECT_TRUE(std::none_of(queue.begin(), queue.end(),
                               [&](const JunctionRequest& r) { return r.holder == meet.train(1).id(); }));
      waited_outside = true;
    }
  }
  EXPECT_TRUE(meet.finished()) << "after " << ticks << " ticks";
  EXPECT_GT(ticks, 2 * 1300 / 15 * 20) << "one after the other, at most 15 m/s";
  EXPECT_TRUE(waited_outside);
  EXPECT_EQ(meet.train(0).front()->node, 6u);
  EXPECT_EQ(meet.train(1).front()->node, 3u);
}

// AW (2) and BW (3) - 20 - S1 (5) - 21 - loop L0 (6) or L1 (7) - 22 - S2 (8) - 23 - AE (9) and BE (10).
std::unique_ptr<TrackNetwork> crossing_loop() {
  testing::NetworkBuilder b = sections();
  west_end(b, 21);
  b.junction(21, 50, {at_end(5), at_start(6), at_start(7)});
  b.vector_node(6, {3}, {at_end(21), at_end(22)});
  b.vector_node(7, {3}, {at_end(21), at_end(22)});
  b.junction(22, 50, {at_start(8), at_end(6), at_end(7)});
  b.vector_node(8, {2}, {at_start(22), at_start(23)});
  east_end(b, 23, 8, 9, 10);
  return b.build();
}

TEST(TrafficMeet, TrainsCrossInALoopBetweenTwoSingleTracks) {
  const auto network = crossing_loop();
  // Claims reach past the near single track only, so each train gets as far as the loop.
  Meet meet(*network, {800, 30}, {5, 8});
  meet.add(2, 200, true, place(9, 200, {{21, 0}}));
  meet.add(10, 100, false, place(3, 100, {{22, 1}}));
  bool crossed = false;
  int ticks = 0;
  for (; ticks < 20000 && !meet.finished(); ++ticks) {
    ASSERT_TRUE(meet.tick()) << "tick " << ticks;
    crossed = crossed || (meet.train(0).front()->node == 6 && meet.train(1).front()->node == 7 &&
                          meet.train(0).rear()->node == 6 && meet.train(1).rear()->node == 7);
  }
  EXPECT_TRUE(meet.finished()) << "after " << ticks << " ticks";
  EXPECT_GT(ticks, 2700 / 15 * 20);
  EXPECT_TRUE(crossed);
  EXPECT_EQ(meet.train(0).front()->node, 9u);
  EXPECT_EQ(meet.train(1).front()->node, 3u);
}

}  // namespace
}  // namespace tarvelo::simulation
