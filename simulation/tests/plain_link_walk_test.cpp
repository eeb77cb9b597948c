// The plain walk over the packed links against the full walk over the node records: the same
// place, distance, stop and passes for every move, junctions set every way.
#include "tarvelo/simulation/track/plain_link_walk.h"
#include "network_builder.h"
#include "tarvelo/simulation/track/track_traveller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <tuple>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

// end 90 - node 1 (100 m) - facing points 2: branch 0 to node 3 (50 m), branch 1 to the end of
// node 4 (80 m, laid the other way), branch 2 straight into facing points 5 (branch 0 to node 6,
// 40 m, then end 93; branch 1 to end 91). Nodes 3 and 4 trail into points 7, whose trunk runs on
// to node 8 (120 m), node 9 (no length) and end 92. With `spill_over`, a node of more pins than
// a packed record holds keeps every walk on the full records.
std::unique_ptr<TrackNetwork> yard(bool spill_over) {
  NetworkBuilder b;
  b.straight(1, 100).straight(2, 50).straight(3, 80).straight(4, 40).straight(5, 120).junction_shape(30, 0);
  b.end_node(90, {at_start(1)});
  b.vector_node(1, {1}, {at_end(90), at_start(2)});
  b.junction(2, 30, {at_end(1), at_start(3), at_end(4), at_start(5)});
  b.vector_node(3, {2}, {at_end(2), at_end(7)});
  b.vector_node(4, {3}, {at_end(7), at_end(2)});
  b.junction(5, 30, {at_end(2), at_start(6), at_start(91)});
  b.vector_node(6, {4}, {at_end(5), at_start(93)});
  b.junction(7, 30, {at_start(8), at_end(3), at_start(4)});
  b.vector_node(8, {5}, {at_start(7), at_start(9)});
  b.vector_node(9, {}, {at_end(8), at_start(92)});
  b.end_node(91, {at_start(5)}).end_node(92, {at_end(9)}).end_node(93, {at_end(6)});
  b.end_node(200, std::vector<formats::TrackPin>(spill_over ? 70000 : 1, at_start(200)));
  return b.build();
}

TEST(PlainLinkWalk, EveryMoveMatchesTheFullWalkOverTheRecords) {
  const auto packed = yard(false);
  const auto records = yard(true);
  ASSERT_TRUE(packed->topology().complete());
  ASSERT_FALSE(records->topology().complete());
  struct Start {
    uint32_t node;
    double offset;
  } starts[] = {{1, 30}, {1, 100}, {3, 10}, {4, 20}, {6, 5}, {8, 60}, {8, 0}, {9, 0}, {1, 250}};
  const double distances[] = {15, 90, 250, 1000, -15, -90, -250, -1000};
  size_t passed = 0;
  // Branch 2 of points 2 lies past the branches a link holds ahead; branches 3 and the last
  // number there is are none at all.
  for (const uint32_t set2 : {0u, 1u, 2u, 3u, std::numeric_limits<uint32_t>::max()}) {
    for (const uint32_t set5 : {0u, 1u}) {
      for (TrackNetwork* net : {packed.get(), records.get()}) {
        net->set_branch(2, set2);
        net->set_branch(5, set5);
      }
      for (const Start& s : starts) {
        for (const bool forward : {true, false}) {
          for (const double d : distances) {
            SCOPED_TRACE(::testing::Message()
                         << "points " << set2 << "/" << set5 << " from " << s.node << " at " << s.offset
                         << (forward ? " forward " : " backward ") << d);
            TrackTraveller fast(*packed, s.node, s.offset, forward);
            TrackTraveller full(*records, s.node, s.offset, forward);
            const bool backwards = d < 0;
            JunctionPass held[JunctionPasses::kHeld];
            const PlainWalk w = plain_walk_over_links(packed->topology(), fast.node, fast.offset,
                                                      forward != backwards, backwards ? -d : d, held);
            ASSERT_TRUE(w.done);
            const MoveResult a = fast.move(d, JunctionMode::plain, kNoHolder);
            const MoveResult b = full.move(d, JunctionMode::plain, kNoHolder);
            EXPECT_EQ(a.stop, b.stop);
            EXPECT_EQ(a.moved, b.moved);
            EXPECT_EQ(a.junctions, b.junctions);
            EXPECT_EQ(fast.node, full.node);
            EXPECT_EQ(fast.offset, full.offset);
            EXPECT_EQ(fast.forward, full.forward);
            EXPECT_EQ(w.passes, a.junctions.size());
            EXPECT_TRUE(std::equal(a.junctions.begin(), a.junctions.end(), held));
            passed += a.junctions.size();
          }
        }
      }
    }
  }
  EXPECT_GT(passed, 500u) << "the moves pass junctions both ways";
}

// The network's own junction operations throw the points the packed walk reads: after each,
// a plain move through facing points 2 and 7 goes where the full walk over the records goes.
TEST(PlainLinkWalk, TheNetworksOwnThrowsReachThePackedWalk) {
  const auto packed = yard(false);
  const auto records = yard(true);
  constexpr JunctionHolder kTrain = 9;
  const std::function<void(TrackNetwork&)> steps[] = {
      [](TrackNetwork&) {},
      [](TrackNetwork& n) { EXPECT_TRUE(n.set_junction(2, 1, kNoHolder)); },
      [](TrackNetwork& n) {
        n.request_junction(2, kTrain, 2);
        EXPECT_TRUE(n.set_junction(2, 2, kTrain));
      },
      [](TrackNetwork& n) { n.cancel_request(2, kTrain); },
      [](TrackNetwork& n) { TrackTraveller(n, 4, 20, false).move(100, JunctionMode::occupy, kTrain); },
      [](TrackNetwork& n) { n.release_junction(7, kTrain); },
      [](TrackNetwork& n) { n.set_branch(2, 1); },
  };
  std::vector<uint32_t> branches;  // the branch of the first facing points passed
  for (const auto& step : steps) {
    step(*packed);
    step(*records);
    for (const auto& [node, offset, forward] : {std::tuple{1u, 50.0, true}, std::tuple{8u, 60.0, false}}) {
      TrackTraveller fast(*packed, node, offset, forward);
      TrackTraveller full(*records, node, offset, forward);
      const MoveResult a = fast.move(120, JunctionMode::plain, kNoHolder);
      const MoveResult b = full.move(120, JunctionMode::plain, kNoHolder);
      SCOPED_TRACE(::testing::Message() << "step " << branches.size() / 2 << " from " << node);
      EXPECT_EQ(a.junctions, b.junctions);
      EXPECT_EQ(fast.node, full.node);
      EXPECT_EQ(fast.offset, full.offset);
      ASSERT_FALSE(a.junctions.empty());
      branches.push_back(a.junctions[0].branch);
    }
  }
  // Points 2 by branches 0, 1, 2, 0 (its main one once the request goes), then 1; points 7
  // thrown by the train trailing in from node 4, and back to its main branch once it leaves.
  EXPECT_EQ(branches, (std::vector<uint32_t>{0, 0, 1, 0, 2, 0, 0, 0, 0, 1, 0, 0, 1, 0}));
}

// end 90 - node 1 (100 m) - facing points 2: branch 0 to node 3 (150 m), branch 1 straight into
// facing points 10 (branch 0 to node 4, 70 m; branch 1 to node 11, 30 m, then end 91; branch 2
// to the end of node 12, 40 m laid the other way, then end 92). Nodes 3 and 4 trail into points
// 6, whose trunk leads to node 7 (200 m), straight on into node 13 (50 m) and the balloon: facing
// points 8, branch 0 round node 9 (300 m) back into branch 1 of the same points, so a train comes
// back facing the other way.
std::unique_ptr<TrackNetwork> balloon(bool spill_over) {
  NetworkBuilder b;
  b.straight(1, 100).straight(2, 150).straight(3, 70).straight(4, 30).straight(5, 40).straight(6, 200);
  b.straight(7, 300).straight(8, 50).junction_shape(30, 0);
  b.end_node(90, {at_start(1)});
  b.vector_node(1, {1}, {at_end(90), at_start(2)});
  b.junction(2, 30, {at_end(1), at_start(3), at_start(10)});
  b.vector_node(3, {2}, {at_end(2), at_end(6)});
  b.junction(10, 30, {at_end(2), at_start(4), at_start(11), at_end(12)});
  b.vector_node(4, {3}, {at_end(10), at_end(6)});
  b.vector_node(11, {4}, {at_end(10), at_start(91)});
  b.vector_node(12, {5}, {at_start(92), at_end(10)});
  b.junction(6, 30, {at_start(7), at_end(3), at_end(4)});
  b.vector_node(7, {6}, {at_start(6), at_start(13)});
  b.vector_node(13, {8}, {at_end(7), at_start(8)});
  b.junction(8, 30, {at_end(13), at_start(9), at_end(9)});
  b.vector_node(9, {7}, {at_end(8), at_end(8)});
  b.end_node(91, {at_end(11)}).end_node(92, {at_start(12)});
  b.end_node(200, std::vector<formats::TrackPin>(spill_over ? 70000 : 1, at_start(200)));
  return b.build();
}

// Travellers that keep moving from where they stopped, now and then set down afresh, while the
// points are thrown at random (past their branches too): the packed walk and the records agree
// on every move, through the balloon's reversal and the junctions both ways.
TEST(PlainLinkWalk, RandomMovesMatchTheFullWalk) {
  const auto packed = balloon(false);
  const auto records = balloon(true);
  ASSERT_TRUE(packed->topology().complete());
  ASSERT_FALSE(records->topology().complete());
  const uint32_t vector_nodes[] = {1, 3, 4, 7, 9, 11, 12, 13};
  const struct {
    uint32_t node;
    uint32_t branches;
  } points[] = {{2, 2}, {10, 3}, {8, 2}, {6, 2}};
  std::mt19937 random(70);
  auto pick = [&](uint32_t below) { return std::uniform_int_distribution<uint32_t>(0, below - 1)(random); };
  auto uniform = [&](double from, double to) {
    return std::uniform_real_distribution<double>(from, to)(random);
  };
  TrackTraveller fast, full;
  size_t facing = 0, trailing = 0, turned = 0, walked_within = 0, walked_through = 0, handed_over = 0;
  for (int move = 0; move < 20000; ++move) {
    if (move % 16 == 0) {
      const uint32_t node = vector_nodes[pick(std::size(vector_nodes))];
      const double length = packed->node(node)->length;
      const double at = pick(8) == 0 ? uniform(-20, length + 20) : uniform(0, length);
      const bool forward = pick(2) == 0;
      fast = TrackTraveller(*packed, node, at, forward);
      full = TrackTraveller(*records, node, at, forward);
    }
    if (pick(4) == 0) {
      const auto& p = points[pick(std::size(points))];
      const uint32_t branch = pick(p.branches + 1);
      packed->set_branch(p.node, branch);
      records->set_branch(p.node, branch);
    }
    const double d = pick(16) == 0 ? 0.0 : uniform(-1200, 1200);
    SCOPED_TRACE(::testing::Message() << "move " << move << " of " << d << " from " << fast.node << " at "
                                      << fast.offset << (fast.forward ? " forward" : " backward"));
    const bool was_forward = fast.forward;
    // The packed walk alone: where it finishes the move, the traveller's result is its own.
    JunctionPass held[JunctionPasses::kHeld];
    const PlainWalk w = plain_walk_over_links(packed->topology(), fast.node, fast.offset,
                                              fast.forward != (d < 0), std::fabs(d), held);
    const MoveResult a = fast.move(d, JunctionMode::plain, kNoHolder);
    const MoveResult b = full.move(d, JunctionMode::plain, kNoHolder);
    ASSERT_EQ(a.stop, b.stop);
    ASSERT_EQ(a.moved, b.moved);
    ASSERT_EQ(a.junctions, b.junctions);
    ASSERT_EQ(fast.node, full.node);
    ASSERT_EQ(fast.offset, full.offset);
    ASSERT_EQ(fast.forward, full.forward);
    for (const JunctionPass& p : a.junctions) (p.facing ? facing : trailing)++;
    turned += fast.forward != was_forward;
    if (w.done) {
      ASSERT_EQ(w.passes, a.junctions.size());
      ASSERT_TRUE(std::equal(a.junctions.begin(), a.junctions.end(), held));
      (w.passes > 1 ? walked_through : walked_within)++;
    } else if (d != 0) {
      ++handed_over;
    }
  }
  // Short moves, moves through several junctions and moves past the held passes all come up.
  EXPECT_GT(walked_within, 1000u);
  EXPECT_GT(walked_through, 1000u);
  EXPECT_GT(handed_over, 100u);
  EXPECT_GT(facing, 1000u);
  EXPECT_GT(trailing, 1000u);
  EXPECT_GT(turned, 100u) << "moves come back round the balloon";
}

TEST(PlainLinkWalk, HandsOverWhatItCannotFinish) {
  const auto net = yard(false);
  JunctionPass held[JunctionPasses::kHeld];
  // A start on a junction, and a start off the network: the full walk knows how to leave one
  // and says there is no way from the other.
  EXPECT_FALSE(plain_walk_over_links(net->topology(), 2, 0, true, 10, held).done);
  EXPECT_FALSE(plain_walk_over_links(net->topology(), 150, 0, true, 10, held).done);
  EXPECT_FALSE(plain_walk_over_links(net->topology(), 5000, 0, true, 10, held).done);
  TrackTraveller lost(*net, 150, 0, true);
  EXPECT_EQ(lost.move(10, JunctionMode::plain, kNoHolder).stop, MoveStop::no_way);
  // Distances it is not given: none, or no number.
  EXPECT_FALSE(plain_walk_over_links(net->topology(), 1, 0, true, 0, held).done);
  EXPECT_FALSE(
      plain_walk_over_links(net->topology(), 1, 0, true, std::numeric_limits<double>::infinity(), held).done);
  // A circle of two nodes: a move round it many times crosses more node ends than the walk
  // does, and the full walk ends it where it always has.
  NetworkBuilder circle;
  circle.straight(1, 100);
  circle.vector_node(1, {1}, {at_end(2), at_start(2)}).vector_node(2, {1}, {at_end(1), at_start(1)});
  const auto round = circle.build();
  EXPECT_TRUE(plain_walk_over_links(round->topology(), 1, 30, true, 250, held).done);
  EXPECT_FALSE(plain_walk_over_links(round->topology(), 1, 30, true, 1e6, held).done);
  TrackTraveller t(*round, 1, 30, true);
  EXPECT_EQ(t.move(1e6, JunctionMode::plain, kNoHolder).stop, MoveStop::no_way);
}

}  // namespace
}  // namespace tarvelo::simulation
