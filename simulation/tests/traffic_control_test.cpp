#include "tarvelo/simulation/traffic/traffic_control.h"
#include "network_builder.h"
#include "traffic_fixtures.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::place;
using testing::traffic_train;

// X (2) and Y (4), 1000 m each, merge at junction 10 into Z (5).
std::unique_ptr<TrackNetwork> merge() {
  testing::NetworkBuilder b;
  b.straight(1, 1000).junction_shape(50, 0);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_end(10)});
  b.end_node(3, {at_start(4)});
  b.vector_node(4, {1}, {at_end(3), at_end(10)});
  b.junction(10, 50, {at_start(5), at_end(2), at_end(4)});
  b.vector_node(5, {1}, {at_start(10), at_start(6)});
  b.end_node(6, {at_end(5)});
  return b.build();
}

TEST(TrafficControl, PrecedenceAtAJunction) {
  struct Case {
    double h_gap;  // of the queue's head H from the junction
    float h_speed;
    bool taken;
  };
  // This train is 100 m away at 10 m/s: 10 s, plus the 30 s margin.
  for (const Case c : {Case{500, 10, true}, Case{400, 20, false}}) {
    SCOPED_TRACE(c.h_gap);
    const auto network = merge();
    TrafficControl control(*network);
    auto h = traffic_train(*network, control, 4, 1000 - c.h_gap, true, place(5, 500));
    auto t = traffic_train(*network, control, 2, 900, true, place(5, 500));
    h->add_speed(c.h_speed);
    t->add_speed(10);
    std::vector<Train*> trains{h.get(), t.get()};
    control.step(trains);
    const JunctionState& j = *network->junction(10);
    ASSERT_EQ(j.requests.size(), 2u);
    const Train& head = c.taken ? *t : *h;
    const Train& other = c.taken ? *h : *t;
    EXPECT_EQ(j.requests.front().holder, head.id());
    EXPECT_EQ(j.branch, c.taken ? 0u : 1u);
    control.step(trains);
    const TrafficProgress& waiting = *control.progress(other.id());
    EXPECT_TRUE(waiting.waits);
    EXPECT_EQ(waiting.target_junction, 10u);
    EXPECT_EQ(waiting.blocking_train, head.id());
    EXPECT_FALSE(control.progress(head.id())->waits);
    EXPECT_NEAR(*control.distance_left(other.id()), other.id() == h->id() ? c.h_gap : 100, 1e-6);

    // Once the trains are gone from the controller, anyone may throw the junction again.
    control.remove_train(t->id());
    const std::vector<Train*> only_h{h.get()};
    control.step(only_h);
    control.remove_train(h->id());
    EXPECT_TRUE(network->set_junction(10, 1, kNoHolder));
    EXPECT_TRUE(network->set_junction(10, 0, kNoHolder));
  }
}

TEST(TrafficControl, DestroyingTheControllerCancelsItsRequests) {
  const auto network = merge();
  auto control = std::make_unique<TrafficControl>(*network);
  auto h = traffic_train(*network, *control, 4, 500, true, place(5, 500));
  auto t = traffic_train(*network, *control, 2, 900, true, place(5, 500));
  std::vector<Train*> trains{h.get(), t.get()};
  control->step(trains);
  ASSERT_EQ(network->junction(10)->requests.size(), 2u);
  EXPECT_FALSE(network->set_junction(10, 0, kNoHolder));
  control.reset();
  EXPECT_TRUE(network->junction(10)->requests.empty());
  EXPECT_TRUE(network->set_junction(10, 0, kNoHolder));
}

TEST(TrafficControl, HeldBlockPoints) {
  const auto line = testing::straight_line(10);
  TrafficControl control(*line);
  auto t = traffic_train(*line, control, 2, 100, true, place(2, 900));
  const uint64_t id = t->id();
  std::vector<Train*> trains{t.get()};
  const double length = control.runs(id)->runs[0].length();
  control.set_stops(id, {{7, 0, 200}, {8, 0, 50}});
  control.set_block_point(8, 0, 3000);
  auto target = [&] {
    control.step(trains);
    return control.progress(id)->target;
  };
  EXPECT_DOUBLE_EQ(target(), 200);  // never set: it holds
  EXPECT_TRUE(control.progress(id)->at_block_point);
  EXPECT_EQ(control.progress(id)->held_point, 7u);
  control.set_block_point(7, 0, 3000);
  EXPECT_DOUBLE_EQ(target(), length);
  EXPECT_FALSE(control.progress(id)->at_block_point);
  control.set_block_point(7, 1, 100);  // out of reach: the train stops there again
  EXPECT_DOUBLE_EQ(target(), 200);
  control.set_block_point(7, 0, 3000);
  EXPECT_DOUBLE_EQ(target(), length);
  control.set_block_point(7, 1, 3000);  // committed: the stop is done
  EXPECT_DOUBLE_EQ(target(), length);
  EXPECT_TRUE(control.block_point_holds(7));
  EXPECT_FALSE(control.block_point_holds(8));
  EXPECT_TRUE(control.block_point_holds(9));
}

TEST(TrafficControl, StopsPassedAndTheNextRunAtAReversal) {
  const auto line = testing::straight_line(10);
  TrafficControl control(*line);
  auto t = traffic_train(
      *line, control, 2, 300, true, place(2, 100),
      {place(2, 350, {}, kPointOrdinary), place(2, 400, {}, kPointWait), place(2, 500, {}, kPointReversal)});
  const uint64_t id = t->id();
  std::vector<Train*> trains{t.get()};
  control.step(trains);
  const TrafficProgress& p = *control.progress(id);
  ASSERT_TRUE(p.on_run);
  EXPECT_DOUBLE_EQ(p.position, 12);
  EXPECT_EQ(p.next_stop, 0u);
  t->advance(50 - 1);  // an ordinary stop counts from 1 m before it
  control.step(trains);
  EXPECT_EQ(p.next_stop, 1u);
  t->advance(56);  // 5 m past the wait stop is not yet past it
  control.step(trains);
  EXPECT_EQ(p.next_stop, 1u);
  t->advance(0.5);
  control.step(trains);
  EXPECT_EQ(p.next_stop, 2u);
  t->advance(471 - 405.5);  // 29 m before the reversal; the train has stood all along
  int ticks = 4;
  for (; p.run == 0 && ticks < 100; ++ticks) control.step(trains);
  EXPECT_EQ(p.run, 1u);
  EXPECT_EQ(ticks, 20);         // a second of standing
  EXPECT_FALSE(p.front_ahead);  // the rear leads back
  EXPECT_EQ(p.next_stop, 0u);
  EXPECT_DOUBLE_EQ(p.position, 29 + 12);
  EXPECT_DOUBLE_EQ(p.rear_position, 29);

  // Gone from the list of trains: gone from the controller.
  control.step(std::vector<Train*>{});
  EXPECT_EQ(control.progress(id), nullptr);
  EXPECT_FALSE(control.distance_left(id));
}

TEST(TrafficControl, ATrainThatRunsPastItsEndKeepsItsWayRound) {
  // The leading end runs 3 m past the end of the run, out of the legs; only the other end is
  // found. The train must still face its way, stand 3 m beyond the end and count as arrived.
  struct Case {
    const char* name;
    bool rear_first;  // the train's rear leads along the run
  };
  for (const Case c : {Case{"front first", false}, Case{"rear first", true}}) {
    SCOPED_TRACE(c.name);
    const auto line = testing::straight_line(10);
    TrafficControl control(*line);
    auto t = std::make_unique<Train>(testing::specs({&testing::traffic_engine()}), TrainSettings{});
    // Front first: the front at 312 faces the way; rear first: the front at 300 faces back.
    ASSERT_TRUE(t->put_on_track(line.get(), 2, c.rear_first ? 300 : 312, !c.rear_first));
    RoutePath path;
    path.start = {2, 300, true};
    path.points = {place(2, 500)};
    TracedPath traced = trace_path(*line, path);
    ASSERT_EQ(traced.error, "");
    control.assign(t->id(), formats::TrackPath{}, std::move(traced));
    const double length = t->length();
    std::vector<Train*> trains{t.get()};
    t->advance((c.rear_first ? -1 : 1) * (200 - length + 3));
    control.step(trains);
    const TrafficProgress& p = *control.progress(t->id());
    ASSERT_TRUE(p.on_run);
    EXPECT_EQ(p.front_ahead, !c.rear_first);
    EXPECT_NEAR(p.position, 203, 1e-6);
    EXPECT_NEAR(p.rear_position, 203 - length, 1e-6);
    for (int tick = 0; tick < 20; ++tick) control.step(trains);
    EXPECT_TRUE(p.finished);
  }
}

}  // namespace
}  // namespace tarvelo::simulation
