// Dynamic track as a route's own tsection.dat lays it: each section, walked from where the track
// database places it, ends where the database places the next one.
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_section.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
  std::snprintf(buffer, sizeof buffer, "%.6f", v);
  return buffer;
}

TEST(DynamicTrack, SectionsEndWhereTheDatabasePlacesTheNext) {
  const std::vector<Laid> laid = {{40000, 0, 250, 0},
                                  {40001, 1, -0.3, 350},
                                  {40002, 1, 0.45, 220},
                                  {40003, 1, -0.15, 900},
                                  {40004, 0, 80, 0}};
  std::string tsection = "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackSections ( 40004\r\n";
  for (const Laid& s : laid)
    tsection += "TrackSection ( SectionCurve ( " + std::to_string(s.kind) + " ) " + std::to_string(s.id) +
                " " + number(s.a) + " " + number(s.radius) + " )\r\n";
  tsection += ")\r\nSectionIdx ( 30000\r\nTrackPath ( 30000 5 40000 40001 40002 40003 40004 )\r\n)\r\n";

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
  ASSERT_TRUE(sections.problems.empty());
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

}  // namespace
}  // namespace tarvelo::simulation
