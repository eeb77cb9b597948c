/*
 * Covers the track section and shape tables: the common file in GLOBAL, the route's own file laid
 * over it, and the lookup by id afterwards. Sections carry length, radius and angle, and shapes
 * list the sections of each path. parse() feeds text straight to the parser, while the merge tests
 * write both files to a scratch root and load them through the file system. Bad entries must leave
 * their neighbours intact, and for route sections and paths each one left out is reported in
 * problems.
 */
#include "tarvelo/formats/route/track_sections.h"

#include "route_content.h"

#include <gtest/gtest.h>

#include <cmath>

namespace f = tarvelo::formats;
using namespace tarvelo::formats::testing;

namespace {

f::TrackSections parse(std::string_view body) {
  return f::parse_tsection("SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\n" + std::string(body));
}

}  // namespace

TEST(TrackSections, CommonAndRouteFilesMerged) {
  const auto vfs = mount_root(content_fixture_root());
  const f::TrackSections ts = f::load_tsection(*vfs, vpath("ROUTES/Demo"));
  ASSERT_EQ(ts.error, "");
  const f::TrackSection* s5 = ts.find_section(5);
  ASSERT_NE(s5, nullptr);
  EXPECT_FLOAT_EQ(s5->gauge, 1.435f);  // the route's own 5 replaces the common one
  EXPECT_FLOAT_EQ(s5->length, 20.0f);
  ASSERT_NE(ts.find_section(6), nullptr);
  EXPECT_TRUE(ts.find_section(6)->curved);
  // The arc is radius times angle in radians: a radius of 500 over 10 degrees gives 500 * 0.174533
  // = 87.26646.
  EXPECT_FLOAT_EQ(ts.find_section(6)->length, 87.26646f);
  ASSERT_NE(ts.find_section(7), nullptr);
  EXPECT_EQ(ts.find_section(7)->length, 30.0f);
  const f::TrackSection* s101 = ts.find_section(101);
  ASSERT_NE(s101, nullptr);
  // The sign of the angle gives the direction of the curve and stays in the field, while the
  // length uses its magnitude: 1000 * 22.5 degrees in radians = 392.6991.
  EXPECT_EQ(s101->angle, -22.5f);
  EXPECT_EQ(s101->length, 392.6991f);      // SectionSize after the curve keeps the arc
  EXPECT_EQ(ts.find_section(9), nullptr);  // inside a _Skip block
  // The highest 32-bit value is the empty id, so looking it up finds nothing.
  EXPECT_EQ(ts.find_section(4294967295u), nullptr);
  // A short SectionSize leaves its section without a length and loses nothing after it.
  ASSERT_NE(ts.find_section(102), nullptr);
  EXPECT_EQ(ts.find_section(102)->length, 0.0f);
  ASSERT_NE(ts.find_section(103), nullptr);
  EXPECT_TRUE(ts.find_section(103)->skew);
  EXPECT_EQ(ts.find_section(103)->angle, 12.5f);
  EXPECT_EQ(ts.sections.size(), 7u);  // 5 6 7 100 101 102 103; nothing for -1 and seven

  const f::TrackShape* shape = ts.find_shape(41);
  ASSERT_NE(shape, nullptr);
  EXPECT_EQ(shape->file_name, "A1t10mStrt.s");
  EXPECT_EQ(shape->num_paths, 2u);
  EXPECT_EQ(shape->main_route, 0u);
  EXPECT_EQ(shape->clearance, 12.5f);
  ASSERT_EQ(shape->paths.size(), 2u);
  EXPECT_EQ(shape->paths[0].sections, (std::vector<uint32_t>{7}));
  EXPECT_EQ(shape->paths[1].x, -2.5f);
  EXPECT_EQ(shape->paths[1].angle, 0.1f);
  EXPECT_EQ(shape->paths[1].sections, (std::vector<uint32_t>{6}));
  ASSERT_EQ(shape->crossover_points.size(), 2u);
  EXPECT_EQ(shape->crossover_points[1].z, 6.0f);
  EXPECT_TRUE(shape->tunnel && shape->manual_junction && !shape->road && !shape->crossover);
  const f::TrackShape* road = ts.find_shape(42);
  ASSERT_NE(road, nullptr);
  EXPECT_FALSE(road->main_route);
  EXPECT_TRUE(road->road && road->crossover);
  EXPECT_EQ(ts.find_shape(43), nullptr);

  // UTF-16 copies read the same.
  const f::TrackSections common =
      f::parse_tsection(read_file(content_fixture_root() / "GLOBAL/tsection.dat"));
  const f::TrackSections common16 =
      f::parse_tsection(utf16_copy(content_fixture_root() / "GLOBAL/tsection.dat"));
  // Comparing the whole structure covers sections and shapes together, without a list of fields to
  // keep up to date.
  EXPECT_EQ(common16, common);
}

TEST(TrackSections, MissingFiles) {
  const auto root = scratch_root();
  // This file would parse by itself and has no SIMISA header. It is still unused while the common
  // file is missing, so the result below has an error and no sections.
  write_file(root / "ROUTES/R/tsection.dat", "TrackSections ( TrackSection ( 1 SectionSize ( 1 2 ) ) )");
  write_file(root / "ROUTES/Bad/tsection.dat", std::string("\xFF\xFE\x41", 3));
  {
    const auto vfs = mount_root(root);
    const f::TrackSections ts = f::load_tsection(*vfs, vpath("ROUTES/R"));
    EXPECT_EQ(ts.error, "Not found: GLOBAL/tsection.dat");
    EXPECT_TRUE(ts.sections.empty());
  }
  write_file(root / "GLOBAL/tsection.dat", "TrackSections ( TrackSection ( 2 SectionSize ( 1 3 ) ) )");
  // Mounting again after the common file is written keeps the checks below independent of whether
  // an existing mount notices new files.
  const auto vfs = mount_root(root);
  // A route without a file of its own is normal and gets the common section alone. With the file
  // of R there are two, ids 1 and 2.
  EXPECT_EQ(f::load_tsection(*vfs, vpath("ROUTES/None")).sections.size(), 1u);
  EXPECT_EQ(f::load_tsection(*vfs, vpath("ROUTES/R")).sections.size(), 2u);
  const f::TrackSections bad = f::load_tsection(*vfs, vpath("ROUTES/Bad"));
  // An unreadable route file leaves the common sections usable and sets no error, unlike an
  // unreadable common file.
  EXPECT_EQ(bad.error, "");
  EXPECT_EQ(bad.sections.size(), 1u);
  // A header with nothing after it is an empty table, not a failure.
  EXPECT_EQ(parse("").error, "");
  EXPECT_EQ(f::parse_tsection(std::string("\xFF\xFE\x41", 3)).error, "UTF-16LE file has an odd byte count.");
}

TEST(TrackSections, UnreadableCommonTextStillTakesTheRouteFile) {
  const auto root = scratch_root();
  write_file(root / "GLOBAL/tsection.dat", std::string("\xFF\xFE\x41", 3));
  write_file(root / "ROUTES/R/tsection.dat", "TrackSections ( TrackSection ( 7 SectionSize ( 1 2 ) ) )");
  const auto vfs = mount_root(root);
  const f::TrackSections ts = f::load_tsection(*vfs, vpath("ROUTES/R"));
  // The error and the data can both be set, so a caller must not take a non-empty error to mean
  // there are no sections.
  EXPECT_EQ(ts.error, "UTF-16LE file has an odd byte count.");
  EXPECT_NE(ts.find_section(7), nullptr);
}

TEST(TrackSections, CurveLengthsMatchTheGeometry) {
  // {radius, angle, length} as formats/tests/tools/curve_lengths.py measured them along each
  // curve as a polyline of 200000 chords.
  struct Curve {
    float radius, angle;
    double measured;
  } curves[] = {
      {500.0f, 10.0f, 87.266463},  {1000.0f, -22.5f, 392.699082}, {250.0f, 5.0f, 21.816616},
      {3000.0f, 1.5f, 78.539816},  {60.0f, 90.0f, 94.247780},     {1200.0f, -7.5f, 157.079633},
      {35.0f, 180.0f, 109.955743},
  };
  std::string text = "TrackSections ( ";
  uint32_t id = 1;
  // SectionSize states a length of 1 for each curve, and the arc has to replace it. Ids count up
  // from 1 in array order, and the loop below restarts at 1 to pair each section with its curve.
  for (const Curve& c : curves) {
    text += "TrackSection ( " + std::to_string(id++) + " SectionSize ( 1.5 1 ) SectionCurve ( " +
            std::to_string(c.radius) + " " + std::to_string(c.angle) + " ) ) ";
  }
  const f::TrackSections ts = parse(text + ")");
  id = 1;
  for (const Curve& c : curves) {
    const f::TrackSection* s = ts.find_section(id++);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->curved);
    // The tolerance is relative, about 0.00017 at a length of 87. It leaves room for float
    // rounding but not for a coarse value of pi: 3.1416 is already off by 2.3e-6.
    EXPECT_NEAR(s->length, c.measured, c.measured * 2e-6) << c.radius << " " << c.angle;
  }
}

TEST(TrackSections, ShapeDetails) {
  // SectionIdx holds a count, then x, y, z and an angle, then the section ids. In shape 1 those
  // ids are 7 and -3, and the negative one is dropped.
  const f::TrackSections ts = parse(
      "TrackShapes ( TrackShape ( 1 SectionIdx ( 2 0 0 0 0 7 -3 ) XoverPts ( 3 XoverPt ( 1 2 3 ) "
      "Bogus ( 1 ) XoverPt ( 4 5 6 ) ) FileName ( ) NumPaths ( -4 ) ) "
      "TrackShape ( -1 FileName ( x.s ) ) TrackShape ( ( nested ) FileName ( y.s ) ) "
      "TrackShape ( 2 SectionIdx ( 1e9 1 2 3 4 5 ) ) )");
  const f::TrackShape* s = ts.find_shape(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->paths[0].sections, (std::vector<uint32_t>{7}));
  EXPECT_EQ(s->crossover_points.size(), 1u);  // stops at the block that is no XoverPt
  EXPECT_EQ(s->file_name, "");
  // A negative count becomes 0 instead of wrapping around to a huge unsigned number.
  EXPECT_EQ(s->num_paths, 0u);
  // Shapes 1 and 2 are kept. The one with id -1 and the one that opens with a nested block have no
  // usable id.
  EXPECT_EQ(ts.shapes.size(), 2u);
  // The count claims 1e9 ids but one word is left after the four placement values, so the list
  // ends at the block and reserves nothing by the claim.
  EXPECT_EQ(ts.find_shape(2)->paths[0].sections, (std::vector<uint32_t>{5}));
}

// A route that lays dynamic track carries its sections as SectionCurve ( kind ) id a b and its
// shapes as TrackPath ( id count sections ) beside them; both merge with the common file. Pieces
// of no length, as editors write unused slots, are kept; pieces that cannot be laid are left out
// with a line each.
TEST(TrackSections, RouteFormSectionsAndPathsMerge) {
  const auto root = scratch_root();
  // Section 1 is there for a route path to name, and 40001 is there to be replaced by the route's
  // curve of the same id.
  write_file(root / "GLOBAL/tsection.dat",
             "TrackSections ( TrackSection ( 1 SectionSize ( 1.5 10 ) ) TrackSection ( 40001 SectionSize ( "
             "1.5 1 ) ) )");
  // For kind 0 the value after the id is a length. For kind 1 the two values are an angle in
  // radians and a radius.
  write_file(root / "ROUTES/R/tsection.dat",
             "SIMISA@@@@@@@@@@JINX0T0t______\r\n\r\nTrackSections ( 40003\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) 40000 120.5 0 )\r\n"
             "\tTrackSection ( SectionCurve ( 1 ) 40001 -0.25 400 )\r\n"
             "\tTrackSection ( SectionCurve ( 1 ) 40002 0.5 60 )\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) 50004 0 5.19882e-43 )\r\n"
             "\tTrackSection ( SectionCurve ( 1 ) 50005 0 500 )\r\n"
             "\tTrackSection ( SectionCurve ( 1 ) 50010 0.3 0 )\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) 50011 0 )\r\n"
             "\tTrackSection ( SectionCurve ( 1 ) 50006 0.1 -300 )\r\n"
             "\tTrackSection ( SectionCurve ( 1 ) 50007 0.1 inf )\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) 50008 nan 0 )\r\n"
             "\tTrackSection ( SectionCurve ( 2 ) 50009 1 1 )\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) 50012 -12 0 )\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) 50013 -inf 0 )\r\n"
             "\tTrackSection ( SectionCurve ( 1 ) 50014 nan 300 )\r\n"
             "\tTrackSection ( SectionCurve ( 1 ) 50015 1e200 1e200 )\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) 50016 )\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) 4294967295 0 0 )\r\n"
             "\tTrackSection ( SectionCurve ( 0 ) -4 1 1 )\r\n)\r\n"
             "SectionIdx ( 30002\r\n"
             "\tTrackPath ( 30000 3 40000 40001 40002 )\r\n"
             "\tTrackPath ( 30001 2 1 40000 )\r\n"
             "\tTrackPath ( 30002 2 40000 49999 )\r\n"
             "\tTrackPath ( 30003 3 40000 )\r\n"
             "\tTrackPath ( 30004 5 40000 50004 4294967295 50005 4294967295 )\r\n"
             "\tTrackPath ( 30005 2 4294967295 4294967295 )\r\n"
             "\tTrackPath ( 4294967295 1 40000 )\r\n)\r\n");
  const auto vfs = mount_root(root);
  const f::TrackSections ts = f::load_tsection(*vfs, vpath("ROUTES/R"));
  EXPECT_EQ(ts.error, "");
  const f::TrackSection* straight = ts.find_section(40000);
  ASSERT_NE(straight, nullptr);
  EXPECT_FALSE(straight->curved);
  EXPECT_FLOAT_EQ(straight->length, 120.5f);
  // The route's curve replaces the common section of its id; angles read in radians.
  const f::TrackSection* left = ts.find_section(40001);
  ASSERT_NE(left, nullptr);
  EXPECT_TRUE(left->curved);
  EXPECT_FLOAT_EQ(left->radius, 400.0f);
  // -0.25 radians is -0.25 * 180 / pi = -14.3239 degrees, the unit the field holds. The length is
  // 0.25 * 400 = 100.
  EXPECT_FLOAT_EQ(left->angle, -14.323945f);
  EXPECT_FLOAT_EQ(left->length, 100.0f);
  const f::TrackSection* right = ts.find_section(40002);
  ASSERT_NE(right, nullptr);
  EXPECT_FLOAT_EQ(right->angle, 28.64789f);
  EXPECT_FLOAT_EQ(right->length, 30.0f);
  EXPECT_NE(ts.find_section(1), nullptr);
  // Pieces of no length: a straight, a curve of no angle and one of no radius.
  struct Empty {
    uint32_t id;
    bool curved;
    float radius, angle;
  };
  // 50004 has a tiny non-zero second value that must not become a radius, which is why the radius
  // is compared exactly. 50011 lacks that value altogether, which a straight allows. 50010 keeps
  // its angle, 0.3 radians or 17.1887 degrees, although its radius is 0.
  for (const Empty& e : {Empty{50004, false, 0, 0}, Empty{50005, true, 500, 0},
                         Empty{50010, true, 0, 17.188734f}, Empty{50011, false, 0, 0}}) {
    const f::TrackSection* s = ts.find_section(e.id);
    ASSERT_NE(s, nullptr) << e.id;
    EXPECT_EQ(s->length, 0.0f) << e.id;
    EXPECT_EQ(s->curved, e.curved) << e.id;
    EXPECT_EQ(s->radius, e.radius) << e.id;
    EXPECT_FLOAT_EQ(s->angle, e.angle) << e.id;
  }
  // These fail for different reasons: a negative or non-finite measure, an unknown kind, a missing
  // length or the empty id. The entry with id -4 has nothing to look up, so only its message shows
  // it.
  for (const uint32_t bad :
       {50006u, 50007u, 50008u, 50009u, 50012u, 50013u, 50014u, 50015u, 50016u, 4294967295u})
    EXPECT_EQ(ts.find_section(bad), nullptr) << bad;
  // The eight are 1 from the common file and 40000, 40001, 40002, 50004, 50005, 50010 and 50011
  // from the route.
  EXPECT_EQ(ts.sections.size(), 8u);

  const f::TrackShape* path = ts.find_shape(30000);
  ASSERT_NE(path, nullptr);
  EXPECT_TRUE(path->dynamic);
  ASSERT_EQ(path->paths.size(), 1u);
  EXPECT_EQ(path->paths[0].sections, (std::vector<uint32_t>{40000, 40001, 40002}));
  // A common section may stand in a route's path.
  ASSERT_NE(ts.find_shape(30001), nullptr);
  // One missing section drops the whole path, since leaving out a piece would shift everything
  // laid after it. 30003 promises three sections and lists one, so it is dropped as well.
  EXPECT_EQ(ts.find_shape(30002), nullptr);
  EXPECT_EQ(ts.find_shape(30003), nullptr);
  // Pieces of no length stay in a path; slots of the empty id lay nothing.
  const f::TrackShape* slots = ts.find_shape(30004);
  ASSERT_NE(slots, nullptr);
  // Five slots are listed, and the third and fifth hold the empty id. The other three keep their
  // order. A path made up of empty slots, as in 30005, is not kept at all.
  EXPECT_EQ(slots->paths[0].sections, (std::vector<uint32_t>{40000, 50004, 50005}));
  EXPECT_EQ(ts.find_shape(30005), nullptr);
  EXPECT_EQ(ts.find_shape(4294967295u), nullptr);
  // The order matters here. 30002 is reported last, after shapes that follow it in the file,
  // because missing sections are looked for once the paths have been read. 50015 is reported for
  // its length: 1e200 passes as finite, so the values are held wider than float, and the product
  // overflows to inf. Slot numbers in the messages count from 1.
  EXPECT_EQ(ts.problems, (std::vector<std::string>{
                             "track section 50006: curve of radius -300 left out",
                             "track section 50007: curve of radius inf left out",
                             "track section 50008: straight of length nan left out",
                             "track section 50009: section kind 2 left out",
                             "track section 50012: straight of length -12 left out",
                             "track section 50013: straight of length -inf left out",
                             "track section 50014: curve of angle nan left out",
                             "track section 50015: curve of length inf left out",
                             "track section 50016: straight of length missing left out",
                             "track section 4294967295: the empty id, left out",
                             "track section without a usable id left out",
                             "dynamic track shape 30003: section list damaged, left out",
                             "dynamic track shape 30004: section 3 of the empty id left out",
                             "dynamic track shape 30004: section 5 of the empty id left out",
                             "dynamic track shape 30005: section list damaged, left out",
                             "dynamic track shape 4294967295: the empty id, left out",
                             "dynamic track shape 30002: names missing section 49999, left out",
                         }));
}
