// Where a place on the track lies in the world: one section's geometry, a traveller's facing,
// distances across tiles and between headings.
#include "network_builder.h"
#include "tarvelo/simulation/track/track_section.h"
#include "tarvelo/simulation/track/track_traveller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tarvelo::simulation {
namespace {

using testing::at_end;
using testing::at_start;
using testing::NetworkBuilder;

constexpr double kPi = std::numbers::pi;

// The tile is fixed and away from zero, so a pose that lost or changed its tile would show.
// Heading goes into ay and pitch into ax, both in radians.
formats::TrackVectorSection placed(float x, float y, float z, float heading, float pitch = 0) {
  formats::TrackVectorSection v;
  v.tile_x = 3;
  v.tile_z = -2;
  v.x = x;
  v.y = y;
  v.z = z;
  v.ay = heading;
  v.ax = pitch;
  return v;
}

// The angle is in degrees, unlike the heading of a placement. Nothing here ties the length to
// radius and angle, so a curve needs a matching length from the caller, such as
// track_curve_length(100, 90), about 157.08 m.
formats::TrackSection shape(float length, float radius = 0, float angle = 0, bool curved = false,
                            bool skew = false) {
  formats::TrackSection s;
  s.length = length;
  s.radius = radius;
  s.angle = angle;
  s.curved = curved;
  s.skew = skew;
  return s;
}

TEST(TrackPoses, SectionGeometry) {
  const float quarter = formats::track_curve_length(100, 90);
  // In the height case the place is 45 degrees round a curve of radius 100, so it lies 70.71 m
  // forward along the starting heading. The climb is sin(0.1) times that, about 7.06 m, not times
  // the 78.54 m of arc, and x and z are not shortened by the pitch. A negative ax climbs. The last
  // two cases show that a radius of 0 overrides the curved flag: the skew flag then decides
  // whether the angle is used at all.
  struct Case {
    const char* what;
    formats::TrackVectorSection placement;
    formats::TrackSection section;
    double distance;
    double x, y, z, heading;
    bool curved;
  } cases[] = {
      {"straight along +z", placed(1, 2, 3, 0), shape(50), 20, 1, 2, 23, 0, false},
      {"straight along +x", placed(0, 0, 0, static_cast<float>(kPi / 2)), shape(50), 20, 20, 0, 0, kPi / 2,
       false},
      {"beyond the length: the end", placed(0, 0, 0, 0), shape(50), 80, 0, 0, 50, 0, false},
      {"negative: the start", placed(0, 0, 0, 0), shape(50), -8, 0, 0, 0, 0, false},
      {"no length: the start", placed(0, 0, 0, 0), shape(0), 8, 0, 0, 0, 0, false},
      {"a quarter circle ends 100 m along and 100 m right", placed(0, 0, 0, 0), shape(quarter, 100, 90, true),
       quarter, 100, 0, 100, kPi / 2, true},
      {"a left curve", placed(0, 0, 0, 0), shape(quarter, 100, -90, true), quarter, -100, 0, 100, -kPi / 2,
       true},
      {"the height follows the chord", placed(0, 10, 0, 0, -0.1f), shape(quarter, 100, 90, true), quarter / 2,
       100 * (1 - std::cos(kPi / 4)), 10 + std::sin(0.1f) * 100 * std::sin(kPi / 4), 100 * std::sin(kPi / 4),
       kPi / 4, true},
      {"a skew in degrees", placed(0, 0, 0, 0), shape(10, 0, 30, false, true), 10, 10 * std::sin(kPi / 6), 0,
       10 * std::cos(kPi / 6), kPi / 6, false},
      {"a curve of radius 0 marked skewed is a skew", placed(0, 0, 0, 0), shape(10, 0, 30, true, true), 10,
       10 * std::sin(kPi / 6), 0, 10 * std::cos(kPi / 6), kPi / 6, false},
      {"a curve of radius 0 is straight", placed(0, 0, 0, 0), shape(10, 0, 30, true, false), 10, 0, 0, 10, 0,
       false},
  };
  for (const Case& c : cases) {
    const WorldPose p = TrackSection::pose_at(c.placement, c.section, c.distance);
    EXPECT_EQ(p.tile_x, 3) << c.what;
    EXPECT_EQ(p.tile_z, -2) << c.what;
    EXPECT_NEAR(p.x, c.x, 1e-4) << c.what;
    EXPECT_NEAR(p.y, c.y, 1e-4) << c.what;
    EXPECT_NEAR(p.z, c.z, 1e-4) << c.what;
    EXPECT_NEAR(p.heading, c.heading, 1e-6) << c.what;
    // The slope is the placement's pitch unchanged at each distance, on curves too, so it is
    // compared exactly.
    EXPECT_EQ(p.slope, c.placement.ax) << c.what;
    EXPECT_EQ(p.curved, c.curved) << c.what;
  }
  // Gives the pose of the placement itself, with no section and no distance involved.
  const WorldPose start = TrackSection::straight_pose(placed(1, 2, 3, 0.5f, 0.01f));
  EXPECT_EQ(start, (WorldPose{3, -2, 1, 2, 3, 0.5f, 0.01f, false}));
}

TEST(TrackPoses, DistancesBeforeBeyondOrNoNumberReadAsTheSectionsEnds) {
  const formats::TrackVectorSection placement = placed(512.25f, 71.5f, -930.125f, 2.4f, 0.013f);
  const formats::TrackSection sections[] = {shape(100), shape(157.1f, 300, -30, true),
                                            shape(12, 0, 7.5f, false, true)};
  for (const formats::TrackSection& section : sections) {
    const SectionPoses poses(placement, section);
    // Exact equality is meant: a distance outside the section must give the very pose of its end,
    // with no rounding difference.
    EXPECT_EQ(poses.at(-1.0), poses.at(0.0)) << section.length;
    EXPECT_EQ(poses.at(std::nan("")), poses.at(0.0)) << section.length;
    EXPECT_EQ(poses.at(1e9), poses.at(section.length)) << section.length;
    // Without this check, poses that never moved along the section would pass the three above. It
    // needs sections with a length, which all three have.
    EXPECT_NE(poses.at(section.length * 0.5), poses.at(0.0)) << section.length;
  }
}

// The nearest place along a section, against a search of every millimetre: straights level and
// sloping, curves either way and past half a turn, a skewed section, one of no length; points on
// the track, beside it, above it, beyond its ends and in the next tile.
TEST(TrackPoses, TheNearestPlaceAlongASectionIsTheNearestOfAll) {
  // The curve of 250 degrees is there because a point can be near two parts of it. With radius 30,
  // a point 60 m to the right of its start lies on the track again half a turn on, about 94.2 m
  // along, so a search that settled near the start would fail.
  struct Case {
    formats::TrackSection section;
    float pitch;
  };
  const Case cases[] = {
      {shape(50), 0},
      {shape(50), 0.08f},
      {shape(formats::track_curve_length(100, 40), 100, 40, true), 0},
      {shape(formats::track_curve_length(80, -70), 80, -70, true), 0},
      {shape(formats::track_curve_length(30, 250), 30, 250, true), 0},
      {shape(formats::track_curve_length(300, 12), 300, 12, true), 0.05f},
      {shape(20, 0, 30, false, true), 0},
      {shape(0), 0},
  };
  const formats::TrackVectorSection at = placed(100, 5, -40, 0.6f, 0);
  for (size_t c = 0; c < std::size(cases); ++c) {
    formats::TrackVectorSection v = at;
    v.ax = cases[c].pitch;
    const formats::TrackSection& section = cases[c].section;
    const SectionPoses poses(v, section);
    for (const double along : {0.0, 0.3, 0.5, 0.9, 1.0}) {
      const WorldPose on = poses.at(along * section.length);
      for (const auto& [side, up] :
           {std::pair{0.0, 0.0}, {3.5, 0.0}, {-7.0, 1.2}, {0.0, 40.0}, {60.0, 0.0}}) {
        // Positive side is to the right of the heading: at heading 0 the offset is along +x, and
        // at a quarter turn it is along -z.
        const formats::RoutePosition point{on.tile_x, on.tile_z, on.x + std::cos(double{on.heading}) * side,
                                           on.y + up, on.z - std::sin(double{on.heading}) * side};
        // Starting from the pose at 0 covers the section without length: steps is then 0, so the
        // loop and its division by steps are skipped.
        double nearest = poses.at(0).distance_to(point);
        // Samples are at most 1 mm apart, so the best one is within half a millimetre along the
        // track of the true nearest place, inside the 1e-3 allowed below.
        const int steps = int(std::ceil(section.length / 0.001));
        for (int i = 1; i <= steps; ++i)
          nearest =
              std::min(nearest, poses.at(section.length * static_cast<float>(i) / static_cast<float>(steps))
                                    .distance_to(point));
        const double found = poses.nearest_along(point, 2);
        // These bounds need their own checks, because at() reads a distance outside the section as
        // its end and would hide a bad result from the comparison of distances.
        EXPECT_GE(found, 0) << c;
        EXPECT_LE(found, section.length) << c;
        // Compares distances and not places along the section, since two places on a curve can be
        // equally near.
        EXPECT_NEAR(poses.at(found).distance_to(point), nearest, 1e-3)
            << "case " << c << ", along " << along << ", side " << side << ", up " << up;
      }
    }
    // The same place seen from the next tile.
    const WorldPose mid = poses.at(section.length / 2);
    // Tiles are 2048 m wide, so one tile up in x and 2048 m less within it name the same point.
    // That point is on the track, so here the place found can be compared directly.
    const formats::RoutePosition across{mid.tile_x + 1, mid.tile_z, mid.x - 2048, mid.y, mid.z};
    EXPECT_NEAR(poses.nearest_along(across, 2), section.length / 2, 1e-3) << c;
  }
}

TEST(TrackPoses, ATravellerFacingBackTurnsByPiAndNegatesTheSlope) {
  NetworkBuilder b;
  b.straight(1, 100);
  b.vector_node(2, {1}, {at_end(1), at_start(3)}, 0, 0, 0.25f);
  const auto net = b.build();
  const WorldPose ahead = TrackTraveller(*net, 2, 40, true).pose();
  const WorldPose behind = TrackTraveller(*net, 2, 40, false).pose();
  EXPECT_EQ(ahead, *net->location_at(2, 40));
  // Half a turn is added without folding the result back into a range: 0.25 becomes about 3.39.
  // Code that compares headings has to allow for that, as angle_between does.
  EXPECT_EQ(behind.heading, 0.25f + 3.1415927f);
  EXPECT_EQ(behind.slope, -ahead.slope);
  EXPECT_EQ(behind.x, ahead.x);
  EXPECT_EQ(TrackTraveller(*net, 9, 40, true).pose(), WorldPose{}) << "no geometry: the all-zero pose";
}

TEST(TrackPoses, DistancesCountTilesAndAnglesFoldIntoHalfATurn) {
  const WorldPose east_edge{0, 0, 1023.5, 0, 10, 0, 0, false};
  // From tile 0, x = -1023.5 in tile 1 is 2048 - 1023.5 = 1024.5, which is 1 m past 1023.5.
  EXPECT_NEAR(east_edge.distance_to({1, 0, -1023.5, 0, 10}), 1, 1e-9);
  EXPECT_NEAR(east_edge.distance_to({0, -1, 1023.5, 0, 2048 + 10}), 0, 1e-9);
  // Height counts as well: 4 m up and 3 m along z give 5 m.
  EXPECT_NEAR(east_edge.distance_to({0, 0, 1023.5, 4, 13}), 5, 1e-9);
  // The plain difference of 6.1 is more than half a turn, so the short way round is taken, about
  // 0.183.
  EXPECT_NEAR(angle_between(0.1f, 6.2f), 2 * kPi - 6.1, 1e-6);
  EXPECT_NEAR(angle_between(-3.0f, 3.0f), 2 * kPi - 6, 1e-6);
  // Two whole turns apart, so taking off a single turn would not be enough. The tolerance is wider
  // because the float sum, about 13.57, is itself rounded.
  EXPECT_NEAR(angle_between(1.0f, 1.0f + 4 * 3.14159265f), 0, 1e-5);
  // A difference of 3 is just under half a turn and must come back unfolded.
  EXPECT_NEAR(angle_between(0.0f, 3.0f), 3, 1e-6);
}

}  // namespace
}  // namespace tarvelo::simulation
