// Dynamic track as a route's own tsection.dat lays it: each section, walked from where the track
// database places it, ends where the database places the next one.
#include "network_builder.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/simulation/track/look_ahead.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_section.h"
#include "tarvelo/simulation/track/track_traveller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace tarvelo::simulation {
namespace {

struct Laid {
  uint32_t id;
  int kind;  // 0 straight of `a` metres, 1 curve of `a` radians on `radius` metres
  double a, radius;
};

struct Place {
  double x, z, heading;
};

// The end of a section as a chord: a curve of angle a ends 2 r sin(|a| / 2) away, facing half way.
Place chord_end(const Place& p, const Laid& s) {
  if (s.kind == 0) return {p.x + std::sin(p.heading) * s.a, p.z + std::cos(p.heading) * s.a, p.heading};
  const double chord = 2 * s.radius * std::sin(std::fabs(s.a) / 2);
  const double towards = p.heading + s.a / 2;
  return {p.x + std::sin(towards) * chord, p.z + std::cos(towards) * chord, p.heading + s.a};
}

std::string number(double v) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, v != 0 && std::fabs(v) < 1e-6 ? "%g" : "%.6f", v);
  return buffer;
}

TEST(DynamicTrack, SectionsEndWhereTheDatabasePlacesTheNext) {
  // With the pieces of no length that editors leave in unused slots, straight and curved.
  const std::vector<Laid> laid = {{40000, 0, 250, 0},    {50004, 0, 0, 5.19882e-43}, {40001, 1, -0.3, 350},
                                  {40002, 1, 0.45, 220}, {50005, 1, 0, 500},         {40003, 1, -0.15, 900},
                                  {40004, 0, 80, 0}};
  std::string tsection = "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackSections ( 40004\r\n";
  for (const Laid& s : laid)
    tsection += "TrackSection ( SectionCurve ( " + std::to_string(s.kind) + " ) " + std::to_string(s.id) +
                " " + number(s.a) + " " + number(s.radius) + " )\r\n";
  tsection +=
      ")\r\nSectionIdx ( 30000\r\nTrackPath ( 30000 7 40000 50004 40001 40002 50005 40003 40004 )\r\n)\r\n";

  std::vector<Place> places{{10, -20, 0.2}};
  for (const Laid& s : laid) places.push_back(chord_end(places.back(), s));
  std::string rows;
  for (size_t k = 0; k < laid.size(); ++k)
    rows += std::to_string(laid[k].id) + " 30000 0 0 " + std::to_string(100 + k) + " 1 1 0 0 0 " +
            number(places[k].x) + " 0 " + number(places[k].z) + " 0 " + number(places[k].heading) + " 0\r\n";
  const Place& last = places.back();
  const std::string tdb =
      "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackDB ( Serial ( 1 ) TrackNodes ( 3\r\n"
      "TrackNode ( 1 TrEndNode ( 0 ) UiD ( 0 0 1 0 0 0 " +
      number(places[0].x) + " 0 " + number(places[0].z) +
      " 0 0 0 ) TrPins ( 1 0 TrPin ( 2 1 ) ) )\r\n"
      "TrackNode ( 2 TrVectorNode ( TrVectorSections ( " +
      std::to_string(laid.size()) + "\r\n" + rows +
      ") ) TrPins ( 1 1 TrPin ( 1 1 ) TrPin ( 3 1 ) ) )\r\n"
      "TrackNode ( 3 TrEndNode ( 0 ) UiD ( 0 0 3 0 0 0 " +
      number(last.x) + " 0 " + number(last.z) + " 0 0 0 ) TrPins ( 1 0 TrPin ( 2 0 ) ) )\r\n) )\r\n";

  formats::TrackSections sections = formats::parse_tsection(tsection);
  ASSERT_EQ(sections.error, "");
  ASSERT_EQ(sections.problems, std::vector<std::string>{});
  ASSERT_NE(sections.find_shape(30000), nullptr);
  formats::TrackDatabase database = formats::parse_track_db(tdb);
  ASSERT_EQ(database.error, "");
  const auto network = build_track_network(std::move(database), std::move(sections));
  ASSERT_NE(network, nullptr);
  EXPECT_TRUE(network->issues().empty());
  const NetworkNode* node = network->node(2);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->sections.size(), laid.size());
  double arcs = 0;
  for (const Laid& s : laid) arcs += s.kind == 0 ? s.a : std::fabs(s.a) * s.radius;
  EXPECT_NEAR(node->length, arcs, 1e-3);

  for (size_t k = 0; k + 1 < laid.size(); ++k) {
    const NodeSection& s = node->sections[k];
    ASSERT_NE(s.section, nullptr) << k;
    const WorldPose end = TrackSection::pose_at(*s.placement, *s.section, s.length);
    EXPECT_NEAR(end.x, places[k + 1].x, 0.01) << laid[k].id;
    EXPECT_NEAR(end.z, places[k + 1].z, 0.01) << laid[k].id;
    EXPECT_NEAR(end.heading, places[k + 1].heading, 1e-4) << laid[k].id;
  }
  const JointGapReport joints = network->joint_gaps(10);
  EXPECT_EQ(joints.count, laid.size() + 1);
  EXPECT_LT(joints.max, 0.01);
}

// A node of pieces of no length between two lines, and such a piece inside a line: the network
// measures them as nothing, poses stay numbers, and trains, look-ahead and the nearest-track
// lookup pass over them.
TEST(DynamicTrack, PiecesOfNoLengthHoldNothingUp) {
  using testing::at_end;
  using testing::at_start;
  testing::NetworkBuilder b;
  b.straight(1, 100).straight(50004, 0).curve(50005, 500, 0).curve(50010, 0, 17.188734f);
  b.end_node(1, {at_start(2)});
  b.vector_node(2, {1, 50004, 1}, {at_end(1), at_start(3)});
  b.vector_node(3, {50004, 50005, 50010}, {at_end(2), at_start(4)}, 0, 200);
  b.vector_node(4, {1}, {at_end(3), at_start(5)}, 0, 200);
  b.end_node(5, {at_end(4)});
  const uint32_t item = b.item(4, 30);
  const auto net = b.build();
  EXPECT_EQ(net->issues(), std::vector<NetworkIssue>{});
  EXPECT_EQ(net->node(2)->length, 200);
  EXPECT_EQ(net->node(3)->length, 0);
  for (const uint32_t n : {2u, 3u, 4u}) {
    const double length = net->node(n)->length;
    for (double offset = -1; offset <= length + 1; offset += 0.5) {
      const auto pose = net->location_at(n, offset);
      ASSERT_TRUE(pose) << n << " " << offset;
      EXPECT_TRUE(std::isfinite(pose->x) && std::isfinite(pose->y) && std::isfinite(pose->z) &&
                  std::isfinite(pose->heading))
          << n << " " << offset;
      EXPECT_EQ(pose->x, 0) << n << " " << offset;
    }
  }
  const WorldPose middle = *net->location_at(3, 0);
  EXPECT_EQ(middle.z, 200);

  // Over the empty node both ways, with the junction modes trains use.
  for (const JunctionMode mode : {JunctionMode::plain, JunctionMode::occupy, JunctionMode::vacate}) {
    TrackTraveller ahead(*net, 2, 150, true);
    const MoveResult there = ahead.move(120, mode, 7);
    EXPECT_EQ(there.stop, MoveStop::none);
    EXPECT_DOUBLE_EQ(there.moved, 120);
    EXPECT_EQ(ahead.node, 4u);
    EXPECT_DOUBLE_EQ(ahead.offset, 70);
    TrackTraveller back(*net, 4, 10, true);
    const MoveResult back_there = back.move(-30, mode, 7);
    EXPECT_EQ(back_there.stop, MoveStop::none);
    EXPECT_EQ(back.node, 2u);
    EXPECT_DOUBLE_EQ(back.offset, 180);
  }
  // A traveller standing on the empty node moves off it either way.
  for (const bool forward : {true, false}) {
    TrackTraveller t(*net, 3, 0, forward);
    EXPECT_LT(t.section_index(), 3u);
    EXPECT_EQ(t.move(5, JunctionMode::plain, kNoHolder).stop, MoveStop::none) << forward;
    EXPECT_EQ(t.node, forward ? 4u : 2u);
  }

  const LookAhead seen = look_ahead(*net, 2, 150, true, 1000, {}, 4);
  ASSERT_EQ(seen.items.size(), 1u);
  EXPECT_EQ(seen.items[0].item, item);
  EXPECT_DOUBLE_EQ(seen.items[0].distance, 80);

  const JointGapReport joints = net->joint_gaps(std::numeric_limits<size_t>::max());
  EXPECT_GT(joints.count, 0u);
  for (const JointGap& j : joints.worst) {
    EXPECT_TRUE(std::isfinite(j.gap) && std::isfinite(j.turn)) << j.node << " " << j.index;
    EXPECT_LT(j.gap, 1e-6) << j.node << " " << j.index;
  }

  // Where the lines meet the empty node, the node of lowest index answers.
  const auto near = net->nearest_location({0, 0, 0.5, 0, 200}, 20, 2);
  ASSERT_TRUE(near);
  EXPECT_EQ(near->node, 2u);
  EXPECT_DOUBLE_EQ(near->offset, 200);
  EXPECT_DOUBLE_EQ(near->distance, 0.5);
}

}  // namespace
}  // namespace tarvelo::simulation
