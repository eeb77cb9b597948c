// Travellers moving along the track through junctions, and what their moves do to the
// junctions they pass.
#include "tarvelo/simulation/track/track_traveller.h"
#include "network_builder.h"
#include "tarvelo/simulation/track/junction_walk.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

constexpr JunctionHolder kTrain = 7, kOther = 8;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// end 1 - node 2 (100 m) - junction 3: branch 0 to the end of node 4 (50 m, laid the other
// way), branch 1 to the start of node 5 (80 m); ends 6 and 7 beyond.
std::unique_ptr<TrackNetwork> points() {
  NetworkBuilder b;
  b.straight(1, 100).straight(2, 50).straight(3, 80).junction_shape(30, 0, 50);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1}, {at_end(1), at_start(3)});
  // The first pin is the trunk and branch n is pin n + 1, so this junction has branches 0 and 1
  // and no more.
  b.junction(3, 30, {at_end(2), at_end(4), at_start(5)});
  b.vector_node(4, {2}, {at_end(6), at_end(3)});
  b.vector_node(5, {3}, {at_end(3), at_end(7)});
  b.end_node(6, {at_start(4)}).end_node(7, {at_end(5)});
  return b.build();
}

struct Place {
  uint32_t node;
  double offset;
  bool forward;
};

TEST(TrackTraveller, MovesFollowTheTrackThroughJunctions) {
  struct Case {
    const char* what;
    Place from;
    double distance;
    Place to;
    MoveStop stop;
    double moved;
    // A pass reads: the junction, whether it was met facing, the branch used, and whether another
    // holder's request stood at the head of the queue.
    std::vector<JunctionPass> passes;
  } cases[] = {
      {"nothing to move", {2, 40, true}, 0, {2, 40, true}, MoveStop::none, 0, {}},
      {"exactly to the node end", {2, 40, true}, 60, {2, 100, true}, MoveStop::none, 60, {}},
      {"facing points into a node laid the other way",
       {2, 40, true},
       70,
       {4, 40, false},
       MoveStop::none,
       70,
       {{3, true, 0, false}}},
      {"backwards into it: the facing turns against the motion",
       {2, 40, false},
       -70,
       {4, 40, true},
       MoveStop::none,
       70,
       {{3, true, 0, false}}},
      {"to the end of the line",
       {2, 40, true},
       1000,
       {4, 0, false},
       MoveStop::no_way,
       110,
       {{3, true, 0, false}}},
      {"back to the start of the line", {2, 40, true}, -1000, {2, 0, true}, MoveStop::no_way, 40, {}},
      {"trailing from branch 0",
       {4, 10, true},
       60,
       {2, 80, false},
       MoveStop::none,
       60,
       {{3, false, 0, false}}},
      {"trailing from branch 1",
       {5, 10, false},
       30,
       {2, 80, false},
       MoveStop::none,
       30,
       {{3, false, 1, false}}},
  };
  const auto net = points();
  for (const Case& c : cases) {
    TrackTraveller t(*net, c.from.node, c.from.offset, c.from.forward);
    // Traced for 70 m from 40 m on node 2: 60 m reach its end at 100, junction 3 leads to the end
    // of node 4, and the last 10 m run down from 50 to 40. `moved` has no sign, so the move of -70
    // reports 70 too.
    const MoveResult r = t.move(c.distance, JunctionMode::plain, kNoHolder);
    EXPECT_EQ(r.stop, c.stop) << c.what;
    EXPECT_NEAR(r.moved, c.moved, 1e-9) << c.what;
    EXPECT_EQ(r.junctions, c.passes) << c.what;
    EXPECT_EQ(t.node, c.to.node) << c.what;
    EXPECT_NEAR(t.offset, c.to.offset, 1e-9) << c.what;
    EXPECT_EQ(t.forward, c.to.forward) << c.what;
  }
  EXPECT_EQ(*net->junction(3), (JunctionState{0, 0, false, {}, {}, {}})) << "plain moves change nothing";
}

TEST(TrackTraveller, DistancesAndOffsetsThatAreNoNumberMoveNothing) {
  const auto net = points();
  // Infinity is turned down like NaN and not read as "run to the end of the line", which the
  // finite 1000 above does.
  for (const double d : {kNaN, kInf, -kInf}) {
    TrackTraveller t(*net, 2, 40, true);
    const MoveResult r = t.move(d, JunctionMode::occupy, kTrain);
    EXPECT_EQ(r.stop, MoveStop::no_way) << d;
    EXPECT_EQ(r.moved, 0) << d;
    EXPECT_EQ(t, TrackTraveller(*net, 2, 40, true)) << d;
  }
  // A finite offset is clamped between 0 and the node's length; one that is not finite becomes 0,
  // so +infinity gives 0 and not 100. Node 99 does not exist and has no length to clamp to, so 250
  // stays.
  struct Case {
    uint32_t node;
    double offset;
    double clamped;
  } cases[] = {{2, 250, 100}, {2, -5, 0}, {2, kNaN, 0}, {2, kInf, 0}, {99, 250, 250}, {99, kNaN, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(TrackTraveller(*net, c.node, c.offset, true).offset, c.clamped) << c.offset;
  TrackTraveller lost(*net, 99, 0, true);
  EXPECT_EQ(lost.move(5, JunctionMode::plain, kNoHolder).stop, MoveStop::no_way);
  EXPECT_EQ(TrackTraveller().move(5, JunctionMode::plain, kNoHolder).stop, MoveStop::no_way);
}

TEST(TrackTraveller, ABranchWithoutAPinEndsTheWay) {
  const auto net = points();
  // Branch 2 would need a fourth pin and the junction has three. The traveller is left at the end
  // of node 2, 60 m on, and no pass is recorded because it never gets through.
  net->set_branch(3, 2);
  TrackTraveller t(*net, 2, 40, true);
  const MoveResult r = t.move(100, JunctionMode::plain, kNoHolder);
  EXPECT_EQ(r.stop, MoveStop::no_way);
  EXPECT_EQ(r.moved, 60);
  EXPECT_EQ(t.offset, 100);
  EXPECT_TRUE(r.junctions.empty());
}

TEST(TrackTraveller, TheLeadingEndOccupiesAndTrailingPointsFollowIt) {
  const auto net = points();
  ASSERT_TRUE(net->set_junction(3, 1, kNoHolder));
  net->request_junction(3, kOther, 1);
  TrackTraveller t(*net, 4, 40, true);
  const MoveResult r = t.move(30, JunctionMode::occupy, kTrain);
  // The last flag is true because kOther's request for branch 1 heads the queue. The request is
  // reported but does not stop the train, which comes from branch 0 and forces the points over.
  EXPECT_EQ(r.junctions, (std::vector<JunctionPass>{{3, false, 0, true}}));
  const JunctionState& s = *net->junction(3);
  EXPECT_TRUE(s.occupied);
  EXPECT_EQ(s.branch, 0u) << "trailing through points sets them";
  EXPECT_EQ(s.occupants, std::vector<JunctionHolder>{kTrain});
  // Its own request at the head is not another's.
  net->cancel_request(3, kOther);
  net->request_junction(3, kTrain, 0);
  TrackTraveller again(*net, 2, 90, true);
  EXPECT_EQ(again.move(20, JunctionMode::occupy, kTrain).junctions,
            (std::vector<JunctionPass>{{3, true, 0, false}}));
}

TEST(TrackTraveller, TheTrailingEndOwesClearanceAndReleasesTrailingPoints) {
  const auto net = points();
  TrackTraveller tail(*net, 2, 90, true);
  // The tail passes the junction after 10 m and ends 10 m beyond it, yet the clearance owed is the
  // full 50: the 10 m already run are not taken off.
  tail.move(20, JunctionMode::vacate, kTrain);
  EXPECT_EQ(net->junction(3)->clearance, (std::map<JunctionHolder, double>{{kTrain, 50}}));

  net->occupy_junction(3, kTrain);
  net->set_branch(3, 1);
  TrackTraveller back(*net, 5, 10, false);
  // 10 m bring this end back to the start of node 5 and 20 m more take it into node 2. Leaving by
  // the trunk frees the junction at once, with no clearance owed, and the points return to 0.
  const MoveResult r = back.move(30, JunctionMode::vacate, kTrain);
  EXPECT_EQ(r.junctions, (std::vector<JunctionPass>{{3, false, 1, false}}));
  const JunctionState& s = *net->junction(3);
  EXPECT_FALSE(s.occupied);
  EXPECT_TRUE(s.clearance.empty());
  EXPECT_EQ(s.branch, 0u);
}

TEST(TrackTraveller, NextVectorNodeRefusesTrailingPointsSetAgainstTheWay) {
  const auto net = points();
  // The 42 shows that junctions are appended and earlier entries stay.
  std::vector<uint32_t> seen{42};
  MoveStop stop = MoveStop::none;
  auto step = next_vector_node(*net, 4, true, stop, &seen);
  ASSERT_TRUE(step);
  EXPECT_EQ(stop, MoveStop::none);
  EXPECT_EQ(step->node, 2u);
  EXPECT_FALSE(step->forward);
  ASSERT_TRUE(net->set_junction(3, 1, kNoHolder));
  // A plain move trails through points lying for the other branch, but this search refuses them.
  // The refused junction is still added to `seen`, hence the second 3.
  step = next_vector_node(*net, 4, true, stop, &seen);
  EXPECT_FALSE(step);
  EXPECT_EQ(stop, MoveStop::refused);
  EXPECT_EQ(seen, (std::vector<uint32_t>{42, 3, 3}));
  EXPECT_FALSE(next_vector_node(*net, 4, false, stop, nullptr));
  EXPECT_EQ(stop, MoveStop::no_way);
  step = next_vector_node(*net, 2, true, stop);
  ASSERT_TRUE(step);
  EXPECT_EQ(step->node, 5u);
  EXPECT_EQ(step->junctions, (std::vector<JunctionPass>{{3, true, 1, false}}));
}

// Node 3 (200 m) leaves junction 2 by branch 0 at its start and comes back by branch 1 at its
// end; node 1 (100 m) is the junction's trunk.
TEST(TrackTraveller, ANodeJoinedToOneJunctionByBothEndsTakesThePinOfTheEndItLeft) {
  NetworkBuilder b;
  b.straight(1, 100).straight(2, 200).junction_shape(30, 0);
  b.end_node(9, {at_start(1)});
  b.vector_node(1, {1}, {at_end(9), at_start(2)});
  b.junction(2, 30, {at_end(1), at_start(3), at_end(3)});
  // Both pins name junction 2, so the node number alone cannot tell the branches apart: a lookup
  // by number would find branch 0 for either end.
  b.vector_node(3, {2}, {at_end(2), at_end(2)});
  const auto net = b.build();
  // 10 m reach the end at 200, which is branch 1; the other 10 m run down node 1 from 100 to 90.
  // Leaving by the start must give branch 0.
  TrackTraveller out(*net, 3, 190, true);
  EXPECT_EQ(out.move(20, JunctionMode::plain, kNoHolder).junctions,
            (std::vector<JunctionPass>{{2, false, 1, false}}));
  EXPECT_EQ(out.node, 1u);
  EXPECT_EQ(out.offset, 90);
  TrackTraveller in(*net, 3, 10, false);
  EXPECT_EQ(in.move(20, JunctionMode::plain, kNoHolder).junctions,
            (std::vector<JunctionPass>{{2, false, 0, false}}));
  EXPECT_EQ(in.node, 1u);
}

TEST(TrackTraveller, LoopsEndTheMove) {
  // Two nodes without length joined in a circle.
  NetworkBuilder zero;
  zero.vector_node(1, {}, {at_end(2), at_start(2)}).vector_node(2, {}, {at_end(1), at_start(1)});
  const auto empty = zero.build();
  TrackTraveller t(*empty, 1, 0, true);
  // Each node covers 0 m, so the distance left never shrinks and cannot end the walk by itself.
  const MoveResult r = t.move(10, JunctionMode::plain, kNoHolder);
  EXPECT_EQ(r.stop, MoveStop::no_way);
  EXPECT_EQ(r.moved, 0);

  // A circle of 200 m: once round is a move like any other; a huge distance ends all the same.
  NetworkBuilder circle;
  circle.straight(1, 100);
  circle.vector_node(1, {1}, {at_end(2), at_start(2)}).vector_node(2, {1}, {at_end(1), at_start(1)});
  const auto net = circle.build();
  TrackTraveller once(*net, 1, 30, true);
  // 30 + 250 = 280 m on a 200 m circle is 80 m on node 1 again.
  EXPECT_EQ(once.move(250, JunctionMode::plain, kNoHolder).stop, MoveStop::none);
  EXPECT_EQ(once.node, 1u);
  EXPECT_NEAR(once.offset, 80, 1e-9);
  TrackTraveller far(*net, 1, 30, true);
  // Taking 100 from 1e300 leaves the same double, so counting down the distance cannot end this
  // walk either. It has to give up in less than five rounds.
  const MoveResult endless = far.move(1e300, JunctionMode::plain, kNoHolder);
  EXPECT_EQ(endless.stop, MoveStop::no_way);
  EXPECT_LT(endless.moved, 1000);
}

TEST(TrackTraveller, SectionIndexIsTheSectionUnderTheOffset) {
  NetworkBuilder b;
  b.straight(1, 40).straight(2, 60);
  // Sections start at 0, 40 and 100 m and the node ends at 140. A boundary belongs to the section
  // that begins there, so 40 gives 1, while the node's end stays in the last section.
  b.vector_node(2, {1, 2, 1}, {at_end(1), at_start(3)});
  const auto net = b.build();
  struct Case {
    uint32_t node;
    double offset;
    size_t index;
  } cases[] = {{2, 0, 0}, {2, 39.9, 0}, {2, 40, 1}, {2, 100, 2}, {2, 140, 2}, {9, 50, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(TrackTraveller(*net, c.node, c.offset, true).section_index(), c.index) << c.offset;
  }
}

TEST(TrackTraveller, SectionIndexFromANearOneAgreesWithTheSearch) {
  // Zero-length sections share their start with the next one.
  NetworkBuilder b;
  b.straight(1, 40).straight(2, 60).straight(3, 0);
  // The starts are 0, 40, 40, 40, 100 and 140, so a search that steps from a neighbour could
  // settle on the wrong one of several equal starts.
  b.vector_node(2, {1, 3, 3, 2, 1, 3}, {at_end(1), at_start(3)});
  const auto net = b.build();
  const NetworkNode& node = *net->node(2);
  std::vector<double> offsets{std::nan(""), -std::numeric_limits<double>::infinity(), 1e300};
  // Steps of 0.5 are exact in binary, so the boundaries at 40, 100 and 140 are hit precisely. The
  // range runs past both ends of the node, and the hints go past the last section.
  for (double x = -5; x <= 150; x += 0.5) offsets.push_back(x);
  for (const double x : offsets)
    for (size_t near = 0; near <= node.sections.size() + 1; ++near)
      EXPECT_EQ(node.section_index(x, near), node.section_index(x)) << x << " from " << near;
}

// Nodes 1, 3, ... 13 (100 m each) in a line, each but the last followed by facing points 2, 4,
// ... 12 whose branch 1 runs into a buffer. With `spill_over`, a node of more pins than a packed
// link record holds joins the network elsewhere, so the walks read the full records instead.
std::unique_ptr<TrackNetwork> junction_line(bool spill_over) {
  NetworkBuilder b;
  b.straight(1, 100).junction_shape(30, 0);
  b.end_node(90, {at_start(1)});
  for (uint32_t v = 1; v <= 13; v += 2) {
    b.vector_node(v, {1}, {v == 1 ? at_end(90) : at_end(v - 1), v == 13 ? at_start(91) : at_start(v + 1)});
    if (v < 13) {
      b.junction(v + 1, 30, {at_end(v), at_start(v + 2), at_start(100 + v)});
      b.end_node(100 + v, {at_start(v + 1)});
    }
  }
  b.end_node(91, {at_end(13)});
  // Node 200 is pinned to itself, so it changes how links are stored but not the line that is
  // walked.
  if (spill_over) b.end_node(200, std::vector<formats::TrackPin>(70000, at_start(200)));
  return b.build();
}

TEST(TrackTraveller, LongMovesRecordEveryJunctionTheSameOverPackedLinksAndFullRecords) {
  for (const bool spill_over : {false, true}) {
    SCOPED_TRACE(spill_over ? "full records" : "packed links");
    const auto net = junction_line(spill_over);
    // Without this check both rounds could read the same kind of record and the comparison would
    // show nothing.
    ASSERT_EQ(net->topology().complete(), !spill_over);
    std::vector<JunctionPass> facing, trailing;
    for (uint32_t j = 2; j <= 12; j += 2) facing.push_back({j, true, 0, false});
    trailing.assign(facing.rbegin(), facing.rend());
    for (JunctionPass& p : trailing) p.facing = false;
    for (const JunctionMode mode : {JunctionMode::plain, JunctionMode::occupy}) {
      TrackTraveller t(*net, 1, 0, true);
      const MoveResult out = t.move(650, mode, kTrain);
      EXPECT_EQ(out.stop, MoveStop::none);
      EXPECT_EQ(out.moved, 650);
      EXPECT_EQ(out.junctions, facing);
      EXPECT_EQ(t, TrackTraveller(*net, 13, 50, true));
      // Just 50 + 600 = 650 of the 1000 m are there. The traveller still faces forward, because it
      // backs up and the nodes are all laid the same way.
      const MoveResult back = t.move(-1000, mode, kTrain);
      EXPECT_EQ(back.stop, MoveStop::no_way);
      EXPECT_EQ(back.moved, 650);
      EXPECT_EQ(back.junctions, trailing);
      EXPECT_EQ(t, TrackTraveller(*net, 1, 0, true));
      // The occupying moves leave state behind at the junctions; release the train before the next
      // checks use them.
      for (uint32_t j = 2; j <= 12; j += 2) net->release_junction(j, kTrain);
    }
    // A traveller standing on a junction leaves it by the pin it faces, without passing it.
    TrackTraveller on(*net, 4, 0, true);
    const MoveResult off = on.move(30, JunctionMode::plain, kNoHolder);
    EXPECT_TRUE(off.junctions.empty());
    EXPECT_EQ(on, TrackTraveller(*net, 5, 30, true));
    // A junction thrown to its buffer ends the way there.
    ASSERT_TRUE(net->set_junction(6, 1, kNoHolder));
    TrackTraveller to_buffer(*net, 1, 0, true);
    const MoveResult stopped = to_buffer.move(650, JunctionMode::plain, kNoHolder);
    EXPECT_EQ(stopped.stop, MoveStop::no_way);
    EXPECT_EQ(stopped.moved, 300);
    // Junction 6 is counted although the way ends right behind it, since branch 1 has a pin to the
    // buffer. A branch with no pin records no pass.
    EXPECT_EQ(stopped.junctions,
              (std::vector<JunctionPass>{{2, true, 0, false}, {4, true, 0, false}, {6, true, 1, false}}));
  }
}

}  // namespace
}  // namespace tarvelo::simulation
