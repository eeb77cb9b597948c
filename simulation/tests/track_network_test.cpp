// The track network built from a track database and tsection.dat: node records, issues, places
// in the world, the nearest track and the joint check.
#include "tarvelo/simulation/track/track_network.h"
#include "network_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(TrackNetwork, NodesAreIndexedAsTheDatabaseAndBadLookupsGiveNothing) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.end_node(1, {at_start(2)}).vector_node(2, {1}, {at_end(1), at_start(3)}).end_node(3, {at_end(2)});
  const auto net = b.build();
  ASSERT_EQ(net->nodes().size(), 4u);
  EXPECT_EQ(net->node(0), nullptr);
  EXPECT_EQ(net->node(4), nullptr);
  ASSERT_NE(net->node(2), nullptr);
  EXPECT_EQ(net->node(2)->length, 100);
  EXPECT_TRUE(net->issues().empty());
  EXPECT_EQ(net->junction(2), nullptr);
  EXPECT_FALSE(net->location_at(0, 0));
  EXPECT_FALSE(net->location_at(1, 0));  // an end node has no sections
}

// Every issue text, each under the node being built, in the order found.
TEST(TrackNetwork, BadDataBecomesIssuesAndTheBuildGoesOn) {
  NetworkBuilder b;
  b.straight(1, 40).straight(2, 60).junction_shape(30, 0);
  b.vector_node(2, {1, 77, 2}, {at_end(9), at_start(3)});  // section 77 is unknown, pin 0 dangles
  b.junction(3, 55, {at_end(2), at_start(4)});             // unknown shape, one branch
  b.vector_node(4, {2}, {at_end(3)});                      // one pin
  b.item(4, 50);
  b.refer(4, 99);
  b.item(4, 10);
  b.refer(4, 1);  // the same item again: kept in database order among equals
  const auto net = b.build();
  const std::vector<NetworkIssue> expected = {
      {2, "unknown track section 77"},  {2, "pin to missing node 9"},
      {3, "unknown junction shape 55"}, {3, "junction with fewer than two branches"},
      {4, "unknown track item 99"},     {4, "vector node without two pins"},
  };
  EXPECT_EQ(net->issues(), expected);

  const NetworkNode& two = *net->node(2);
  EXPECT_EQ(two.length, 100);
  ASSERT_EQ(two.sections.size(), 3u);
  EXPECT_EQ(two.sections[1].section, nullptr);
  EXPECT_EQ(two.sections[1].start, 40);
  EXPECT_EQ(two.sections[2].start, 40);
  // Section 2 starts where the unknown one does, so offset 40 lies on it; the unknown section
  // owns no offset here and the pose just before it is section 1's end.
  EXPECT_NEAR(net->location_at(2, 40)->z, 40, 1e-9);

  const NetworkNode& four = *net->node(4);
  ASSERT_EQ(four.items.size(), 3u);
  EXPECT_EQ(four.items[0].id, 1u);
  EXPECT_EQ(four.items[1].id, 1u);
  EXPECT_EQ(four.items[2].id, 0u);
  ASSERT_NE(net->junction(3), nullptr);
  EXPECT_EQ(net->junction(3)->branch, 0u);
  EXPECT_EQ(net->junction(3)->main_branch, 0u);
}

TEST(TrackNetwork, AnUnknownSectionGivesItsStartPoseForEveryOffsetOnIt) {
  NetworkBuilder b;
  b.straight(1, 40);
  b.vector_node(2, {1, 77}, {at_end(1), at_start(3)});
  const auto net = b.build();
  ASSERT_EQ(net->node(2)->length, 40);
  for (const double offset : {40.0, 45.0, 1000.0}) {
    const auto pose = net->location_at(2, offset);
    ASSERT_TRUE(pose);
    EXPECT_NEAR(pose->z, 40, 1e-5) << offset;
  }
}

TEST(TrackNetwork, MainRouteGivesTheMainBranchOnlyWhenTheJunctionHasIt) {
  struct Case {
    std::optional<uint32_t> main_route;
    uint32_t expected;
  } cases[] = {{1, 1}, {2, 0}, {0, 0}, {std::nullopt, 0}};
  for (const Case& c : cases) {
    NetworkBuilder b;
    b.junction_shape(30, c.main_route);
    b.junction(1, 30, {at_end(2), at_start(3), at_start(4)});
    const auto net = b.build();
    ASSERT_NE(net->junction(1), nullptr);
    EXPECT_EQ(net->junction(1)->main_branch, c.expected);
    EXPECT_EQ(net->junction(1)->branch, c.expected);
  }
}

TEST(TrackNetwork, OffsetsAreClampedToTheNode) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.vector_node(2, {1}, {at_end(1), at_start(3)}, 0, 0, 0.5f);
  const auto net = b.build();
  EXPECT_EQ(net->location_at(2, -5), net->location_at(2, 0));
  EXPECT_EQ(net->location_at(2, 250), net->location_at(2, 100));
  EXPECT_EQ(net->location_at(2, kNaN), net->location_at(2, 0));
  EXPECT_EQ(net->location_at(2, -kInf), net->location_at(2, 0));
  EXPECT_NEAR(net->location_at(2, 100)->x, 100 * std::sin(0.5), 1e-4);
}

TEST(TrackNetwork, NodePositionPrefersTheUid) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.end_node(1, {at_start(2)}).vector_node(2, {1}, {at_end(1), at_start(3)}, 5, 7).end_node(3, {at_end(2)});
  b.uid(3, 0, 0, 12, 50, 60);
  const auto net = b.build();
  EXPECT_FALSE(net->node_position(1));
  EXPECT_EQ(net->node_position(2), net->location_at(2, 0));
  ASSERT_TRUE(net->node_position(3));
  EXPECT_EQ(net->node_position(3)->x, 50);
  EXPECT_EQ(net->node_position(3)->z, 60);
  EXPECT_FALSE(net->node_position(9));
}

TEST(TrackNetwork, JunctionsAreFoundByTheShapeThatPlacesThem) {
  NetworkBuilder b;
  b.junction_shape(30, 0);
  b.junction(4, 30, {at_end(1), at_start(2), at_start(3)}).uid(4, -3, 5, 77);
  b.junction(5, 30, {at_end(1), at_start(2), at_start(3)});
  const auto net = b.build();
  EXPECT_EQ(net->junction_for_shape(-3, 5, 77), 4u);
  EXPECT_FALSE(net->junction_for_shape(5, -3, 77));
  EXPECT_FALSE(net->junction_for_shape(-3, 5, 78));
}

// Two parallel lines 10 m either side of x = 0, along +z.
std::unique_ptr<TrackNetwork> two_lines() {
  NetworkBuilder b;
  b.straight(1, 100);
  b.vector_node(2, {1}, {at_end(1), at_start(3)}, -10, 0);
  b.vector_node(4, {1}, {at_end(1), at_start(3)}, 10, 0);
  return b.build();
}

TEST(TrackNetwork, NearestLocationTakesTheCloserTrackAtItsNearestPlace) {
  const auto net = two_lines();
  const auto found = net->nearest_location({0, 0, -7, 0, 33.3}, 20, 2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->node, 2u);
  EXPECT_NEAR(found->offset, 33.3, 1e-9);
  EXPECT_NEAR(found->distance, 3, 1e-3);
}

TEST(TrackNetwork, NearestLocationTiesGoToTheLowerNode) {
  const auto net = two_lines();
  const auto found = net->nearest_location({0, 0, 0, 0, 50}, 20, 2);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->node, 2u);
  EXPECT_NEAR(found->distance, 10, 1e-9);
}

TEST(TrackNetwork, NearestLocationFindsNothingOutOfReachOrWithAStepThatNeverEnds) {
  const auto net = two_lines();
  EXPECT_FALSE(net->nearest_location({0, 0, 40, 0, 50}, 20, 2));  // 30 m from both lines
  for (const double step : {0.0, -2.0, kNaN, kInf}) {
    EXPECT_FALSE(net->nearest_location({0, 0, -9, 0, 50}, 20, step)) << step;
  }
  // Tiles count 2048 m: the same point one tile over is out of reach.
  EXPECT_FALSE(net->nearest_location({1, 0, -9, 0, 50}, 20, 2));
  EXPECT_TRUE(net->nearest_location({1, 0, -2048 - 9, 0, 50}, 20, 2));
}

// A fan of twelve tracks, 0.15 m apart where they start and splaying out, each a straight, a
// curve and a straight, their starts staggered along the fan: a point on or beside one of them
// finds that one, whatever the sampling step.
TEST(TrackNetwork, NearestLocationInAFanFindsTheTrackThePointLiesOn) {
  NetworkBuilder b;
  b.straight(1, 7.3f).curve(2, 600, 3).straight(3, 40);
  constexpr uint32_t kTracks = 12;
  for (uint32_t k = 0; k < kTracks; ++k)
    b.vector_node(k + 1, {1, 2, 3}, {}, 0.15f * float(k), 0.37f * float(k), 0.002f * float(k));
  const auto net = b.build();
  for (uint32_t k = 1; k <= kTracks; ++k) {
    const double length = net->node(k)->length;
    for (const double offset : {0.0, 0.4, 1.1, 3.7, 7.3, 9.9, 20.5, 33.0, 47.3, length}) {
      const WorldPose on = *net->location_at(k, offset);
      for (const double aside : {0.0, 0.05, -0.05}) {
        // Sideways across the track at that place.
        const formats::RoutePosition point{on.tile_x, on.tile_z, on.x + std::cos(double{on.heading}) * aside,
                                           on.y, on.z - std::sin(double{on.heading}) * aside};
        for (const double step : {2.0, 0.5, 10.0}) {
          const auto found = net->nearest_location(point, 20, step);
          ASSERT_TRUE(found) << k << " " << offset;
          EXPECT_EQ(found->node, k) << "offset " << offset << ", aside " << aside << ", step " << step;
          EXPECT_NEAR(found->offset, offset, 1e-3) << k << " " << offset << " " << aside;
          EXPECT_NEAR(found->distance, std::fabs(aside), 1e-4) << k << " " << offset << " " << aside;
        }
      }
    }
  }
}

TEST(TrackNetwork, JointGapsMeasureSectionJointsAndLinks) {
  NetworkBuilder b;
  b.straight(1, 100).junction_shape(30, 0);
  b.vector_node(2, {1, 1}, {at_end(1), at_start(3)});
  b.vector_node(3, {1}, {at_end(2), at_start(4)}, 0.25f, 200);  // 0.25 m off at its start
  b.end_node(1, {at_start(2)}).uid(1, 0, 0, 1, 0, -2);          // 2 m short of node 2's start
  b.end_node(4, {at_end(3)});                                   // no UiD: not measured
  const auto net = b.build();
  const JointGapReport report = net->joint_gaps(2);
  // Node 2: its section joint (0), pin 0 to end node 1 (2 m), pin 1 to node 3 (0.25 m);
  // node 3: pin 0 back to node 2 (0.25 m).
  ASSERT_EQ(report.count, 4u);
  EXPECT_NEAR(report.max, 2, 1e-6);
  EXPECT_NEAR(report.median, 0.25, 1e-6);
  EXPECT_NEAR(report.p95, 2, 1e-6);
  ASSERT_EQ(report.worst.size(), 2u);
  EXPECT_EQ(report.worst[0].node, 2u);
  EXPECT_EQ(report.worst[0].other, 1u);
  EXPECT_EQ(report.worst[0].link, 1u);
  EXPECT_EQ(report.worst[0].index, 0u);
  EXPECT_NEAR(report.worst[1].gap, 0.25, 1e-6);
  EXPECT_EQ(two_lines()->joint_gaps(3).count, 0u);  // pins to missing nodes are skipped
  EXPECT_EQ(NetworkBuilder().build()->joint_gaps(3).max, 0);
}

}  // namespace
}  // namespace tarvelo::simulation
