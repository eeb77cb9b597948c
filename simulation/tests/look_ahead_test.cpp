// The items ahead of a place on the track, nearest first, and why the walk ended.
#include "tarvelo/simulation/track/look_ahead.h"
#include "network_builder.h"

#include <gtest/gtest.h>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

// An item's id and its distance from the starting place, all that the tests compare.
struct Expected {
  uint32_t item;
  double distance;
};

std::vector<Expected> found(const LookAhead& a) {
  std::vector<Expected> out;
  for (const LookAheadItem& i : a.items) out.push_back({i.item, i.distance});
  return out;
}

// Ids must match exactly, distances within 1e-6, which leaves room for rounding in the sums along
// the way.
bool operator==(const Expected& a, const Expected& b) {
  return a.item == b.item && std::abs(a.distance - b.distance) < 1e-6;
}

// GoogleTest finds this by its name and argument type and prints a failed list as, say, 1@10
// instead of raw bytes.
void PrintTo(const Expected& e, std::ostream* os) { *os << e.item << "@" << e.distance; }

// Node 2 (100 m): item 0 at 60, item 1 at 30 (after it in the database), item 2 at 70;
// junction 3 trailing from branch 0 at its end into node 4 (100 m: item 3 at 10); branch 1 is
// node 5.
struct Line {
  std::unique_ptr<TrackNetwork> net;
  Line() {
    NetworkBuilder b;
    b.straight(1, 100).junction_shape(30, 0);
    b.end_node(1, {at_start(2)});
    b.vector_node(2, {1}, {at_end(1), at_end(3)});
    // The trunk leads to node 4, branch 0 to node 2 and branch 1 to node 5, so a walk forward from
    // node 2 meets the junction from behind.
    b.junction(3, 30, {at_start(4), at_end(2), at_end(5)});
    b.vector_node(4, {1}, {at_start(3), at_start(6)});
    b.vector_node(5, {1}, {at_start(7), at_end(3)});
    b.end_node(6, {at_end(4)});
    // Ids follow the order of adding, so ids 0, 1, 2 lie at 60, 30, 70 and the walk has to sort
    // them by distance.
    b.item(2, 60);
    b.item(2, 30);
    b.item(2, 70);
    b.item(4, 10);
    net = b.build();
  }
};

TEST(LookAhead, ListsItemsNearestFirstAndSaysWhyItStopped) {
  const Line line;
  struct Case {
    const char* what;
    uint32_t node;
    double offset;
    bool forward;
    double max;
    size_t count;
    std::vector<Expected> items;
    LookAheadStop stop;
    // The distance covered depends on the stop: 80 + 100 = 180 at the end of the line, the limit
    // itself when that ends the walk, but only the whole stretches before the last node when the
    // count does. From 50 with a count of 3 that is 50, although the third item is at 60.
    double distance;
  } cases[] = {
      {"to the end of the line",
       2,
       20,
       true,
       1000,
       64,
       {{1, 10}, {0, 40}, {2, 50}, {3, 90}},
       LookAheadStop::no_way,
       180},
      {"an item at the start is at 0",
       2,
       30,
       true,
       1000,
       64,
       {{1, 0}, {0, 30}, {2, 40}, {3, 80}},
       LookAheadStop::no_way,
       170},
      {"an item exactly at the limit counts",
       2,
       20,
       true,
       40,
       64,
       {{1, 10}, {0, 40}},
       LookAheadStop::limit,
       40},
      {"one beyond does not", 2, 20, true, 39.9, 64, {{1, 10}}, LookAheadStop::limit, 39.9},
      {"backwards, nearest first", 2, 65, false, 1000, 64, {{0, 5}, {1, 35}}, LookAheadStop::no_way, 65},
      {"a count of 1 ends at the first", 2, 20, true, 1000, 1, {{1, 10}}, LookAheadStop::limit, 0},
      {"a count ends within a node", 2, 0, true, 1000, 2, {{1, 30}, {0, 60}}, LookAheadStop::limit, 0},
      {"the count reached on a later node",
       2,
       50,
       true,
       1000,
       3,
       {{0, 10}, {2, 20}, {3, 60}},
       LookAheadStop::limit,
       50},
      {"a count of 0 still gives one", 2, 50, true, 1000, 0, {{0, 10}}, LookAheadStop::limit, 0},
      {"a missing node", 9, 0, true, 1000, 64, {}, LookAheadStop::no_way, 0},
  };
  for (const Case& c : cases) {
    // The empty predicate accepts every item.
    const LookAhead a = look_ahead(*line.net, c.node, c.offset, c.forward, c.max, {}, c.count);
    EXPECT_EQ(found(a), c.items) << c.what;
    EXPECT_EQ(a.stop, c.stop) << c.what;
    EXPECT_NEAR(a.distance, c.distance, 1e-9) << c.what;
  }
}

TEST(LookAhead, APredicateChoosesAndTrailingPointsSetAgainstTheWayRefuse) {
  const Line line;
  const auto only_first = [](const formats::TrackItem& i) { return i.id == 3; };
  const LookAhead chosen = look_ahead(*line.net, 2, 0, true, 1000, only_first, 64);
  // 100 m of node 2 and 10 m into node 4; the three items passed over are not listed.
  EXPECT_EQ(found(chosen), (std::vector<Expected>{{3, 110}}));
  // Thrown only now, as the look before it needed the points set for branch 0.
  ASSERT_TRUE(line.net->set_junction(3, 1, kNoHolder));
  const LookAhead refused = look_ahead(*line.net, 2, 20, true, 1000, {}, 64);
  EXPECT_EQ(refused.stop, LookAheadStop::refused);
  EXPECT_EQ(refused.distance, 80) << "up to the node end before the junction";
  // Item 3 lies beyond the junction and is left out, but what was found before it is kept.
  EXPECT_EQ(refused.items.size(), 3u);
  EXPECT_FALSE(line.net->junction(3)->occupied) << "looking changes nothing";
}

TEST(LookAhead, ACircleComesBackToItsStartAndListsItsStartItemTwice) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.vector_node(1, {1}, {at_end(2), at_start(2)}).vector_node(2, {1}, {at_end(1), at_start(1)});
  b.item(1, 30);
  b.item(2, 50);
  const auto net = b.build();
  // From 30: item 0 at once, item 1 after 70 + 50 = 120, and item 0 again after the full 200. The
  // walk ends there, far short of its 1000 m.
  const LookAhead a = look_ahead(*net, 1, 30, true, 1000, {}, 64);
  EXPECT_EQ(found(a), (std::vector<Expected>{{0, 0}, {1, 120}, {0, 200}}));
  EXPECT_EQ(a.stop, LookAheadStop::loop);
  EXPECT_EQ(a.distance, 200);
  // At 150 the limit comes before the circle closes, so it is the reason given.
  const LookAhead short_of_it = look_ahead(*net, 1, 30, true, 150, {}, 64);
  EXPECT_EQ(short_of_it.stop, LookAheadStop::limit);
}

}  // namespace
}  // namespace tarvelo::simulation
