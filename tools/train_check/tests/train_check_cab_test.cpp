// The cab check: triangles and surfaces over hand-made shapes, and the report and its errors as
// the program gives them on demo copies.
#include "dll_demo_runs.h"
#include "tarvelo/tools/cab_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>

namespace tarvelo::tools {
namespace {

using testing::CheckRun;
using testing::lines;
using testing::run_check;

// The first nine numbers are the identity rotation and the last three the offset, so a chain of
// these matrices simply adds up its offsets.
formats::ShapeMatrix translation(float x, float y, float z, std::string name) {
  formats::ShapeMatrix m;
  m.transform[0] = m.transform[4] = m.transform[8] = 1;
  m.transform[9] = x, m.transform[10] = y, m.transform[11] = z;
  m.name = std::move(name);
  return m;
}

// A flat triangle at height y over x 0..1, z 0..1 (the corner at the origin is the right angle).
ShapeTriangle flat(float y) { return {{0, y, 0, 1, y, 0, 0, y, 1}}; }

std::string surfaces(const std::vector<ShapeTriangle>& triangles, std::array<float, 3> point) {
  std::ostringstream out;
  report_surfaces(triangles, "P", point, out);
  return out.str();
}

// Node 1 hangs under node 0, so its vertices move by (1, 0, 0) and then (0, 1, 0): vertex 0 lands
// at (1, 1, 0). Both matrices count, which shows that the whole chain up to the root is applied.
TEST(TrainCheckCab, TrianglesOfTheFirstLevelInTheShapesFrame) {
  formats::ShapeModel shape;
  shape.matrices = {translation(0, 1, 0, "ROOT"), translation(1, 0, 0, "Child"),
                    translation(5, 5, 5, "child")};
  shape.hierarchy = {-1, 0, 0};
  for (int i = 0; i < 4; ++i) shape.vertices.push_back({{float(i), 0, 0}, {}, {}, 0, 0});
  shape.indices = {0, 1, 2, 1, 2, 3, 3};
  // The first draw takes 7 indices on node 1 at level 0, which makes two triangles and one index
  // over. The second draw differs in its level, 1, and must add nothing.
  shape.draws = {{0, 7, 0, 1, 0}, {0, 3, 0, 0, 1}};
  const std::vector<ShapeTriangle> t = shape_triangles(shape);
  ASSERT_EQ(t.size(), 2u);  // the seventh index and the second level left out
  EXPECT_EQ(t[0].points, (std::array<float, 9>{1, 1, 0, 2, 1, 0, 3, 1, 0}));
  // Element 6 is the x of the third corner: vertex 3 at x 3, moved by 1.
  EXPECT_EQ(t[1].points[6], 4.0f);
  // Names are looked up in lower case, so "Child" and "child" share one key.
  const NodeIndex nodes = build_node_index(shape);
  EXPECT_EQ(nodes.at("root"), 0u);
  EXPECT_EQ(nodes.at("child"), 2u);  // the later node of a name wins

  // With level 1 alone there is no fallback to it: the result is empty, and the report must still
  // give a full line for an empty list.
  shape.draws = {{0, 6, 0, 1, 1}};
  EXPECT_TRUE(shape_triangles(shape).empty());
  EXPECT_EQ(surfaces({}, {0.5f, 1, 0.5f}),
            "P (0.50 1.00 0.50): surface below none, above none; all surfaces here:\n");
}

// Each case gives triangles, a point and the expected end of the report line. "Below" includes a
// surface at the point's own height, as the corner case with both at 2 shows.
TEST(TrainCheckCab, SurfacesBelowAndAboveAPoint) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    std::vector<ShapeTriangle> triangles;
    std::array<float, 3> point;
    std::string expected;
  };
  // Twenty surfaces, added from the top down, so the rising order in the report has to come from
  // sorting. The list stops after 16 heights, 0 to 15, yet 17 and 18 are still found around 17.5:
  // the search does not use the shortened list.
  std::vector<ShapeTriangle> stack;
  for (int i = 19; i >= 0; --i) stack.push_back(flat(float(i)));
  // In the case with heights of 2e8 both surfaces are listed but count as neither below nor above.
  // In the one with a NaN corner that triangle is dropped altogether and the flat one is still
  // found.
  const std::vector<Case> cases = {
      {{flat(1), flat(3)},
       {0.2f, 2, 0.2f},
       "surface below 1.000000, above 3.000000; all surfaces here: 1.00 3.00"},
      {{flat(1)}, {0.5f, 2, 0}, "surface below 1.000000, above none; all surfaces here: 1.00"},  // on an edge
      {{flat(2)}, {0, 2, 0}, "surface below 2.000000, above none; all surfaces here: 2.00"},     // a corner
      {{flat(1)}, {0.8f, 0, 0.8f}, "surface below none, above none; all surfaces here:"},        // outside
      {{flat(-2e8f), flat(2e8f)},
       {0.1f, 0, 0.1f},
       "surface below none, above none; all surfaces here: -200000000.00 200000000.00"},
      {{flat(1), {{0, nan, 0, 1, 5, 0, 0, 5, 1}}},
       {0.2f, 2, 0.2f},
       "surface below 1.000000, above none; all surfaces here: 1.00"},
      {stack,
       {0.2f, 17.5f, 0.2f},
       "surface below 17.000000, above 18.000000; all surfaces here: 0.00 1.00 2.00 3.00 4.00 5.00 6.00 7.00 "
       "8.00 "
       "9.00 10.00 11.00 12.00 13.00 14.00 15.00"},
  };
  for (const Case& c : cases) {
    const std::string line = surfaces(c.triangles, c.point);
    // Cuts off the label and the point, which end at the first "): ", so that the cases need not
    // repeat them.
    EXPECT_EQ(line.substr(line.find("): ") + 3), c.expected + "\n");
  }
}

// The demo copies: an engine's cab and its description, replaced where a case needs it.
std::filesystem::path cab_copy(const std::string& name) { return testing::dll_demo().copy(name); }

std::filesystem::path cab_folder(const std::filesystem::path& root) {
  return root / "TRAINS" / "TRAINSET" / "DemoLoco" / "CABVIEW3D";
}

// Runs the program on the unchanged demo root. The first seven lines are checked by position
// because their order is part of the report; later ones are looked up anywhere in the output.
TEST(TrainCheckCabProgram, TheDemoCabsReport) {
  const std::string root = testing::dll_demo().root().string();
  const CheckRun r = run_check({root, "--cab", "DemoLoco", "DemoLoco"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> all = lines(r.out);
  const auto has = [&](const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
  };
  ASSERT_GE(all.size(), 4u);
  // The reader gives the Cabin value in lower case; the paths are as it gives them.
  EXPECT_EQ(all[0], "cab shape TRAINS/TRAINSET/DemoLoco/CABVIEW3D/DemoLocoCab.s");
  EXPECT_EQ(all[1], "cab sd    TRAINS/TRAINSET/DemoLoco/CABVIEW3D/DemoLocoCab.sd");
  EXPECT_EQ(all[2], "image 0: DemoLocoCab.ace");
  EXPECT_EQ(all[3], "textures: 1, 1 of them name the image of their own index");
  EXPECT_EQ(all[4], "shape: 20 nodes, 1 animations (first: 60 frames)");
  EXPECT_EQ(all[5], "switches: 4, bound to a node: 3");
  // The unbound one of the four switches is HORN and the unbound one of the three displays is
  // LAMPS; both must be named in the lines looked up below.
  EXPECT_EQ(all[6], "displays: 3, bound to a node: 2");
  EXPECT_TRUE(has("  no node: switch 2 HORN"));
  EXPECT_TRUE(has("  no node: display 2 LAMPS"));
  EXPECT_TRUE(has("chairs: 1"));
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const std::string& l) { return l.starts_with("seat Pos1 ("); }),
            1);
  // The point stands exactly on the surface at 1.25, which therefore counts as below it, with the
  // one at 1.15 listed too.
  EXPECT_TRUE(has(
      "standing Pos2 (0.00 1.25 3.60): surface below 1.250000, above none; all surfaces here: 1.15 1.25"));
  EXPECT_TRUE(has("door DOOR (cab - exterior) at (1.30 2.25 3.20): node yes, animated"));
  EXPECT_TRUE(has("door DOOR_B (cab - exterior) at (0.00 0.00 0.00): node no"));
  EXPECT_TRUE(has("window WINDOW_L (opens 0) head out at (0.00 0.00 0.00): node no"));
  EXPECT_TRUE(has("window WINDOW_L: room none, SoundProof 0.00 / 0.00"));  // no position
  EXPECT_TRUE(
      std::any_of(all.begin(), all.end(), [](const std::string& l) { return l.starts_with("room cab ("); }));

  // The bounds must be put between the textures line and the shape line and change nothing around
  // them. With 20 extra lines, all[4] would be found at b[24].
  const CheckRun bounds = run_check({root, "--cab", "DemoLoco", "DemoLoco", "--node-bounds", "*"});
  const std::vector<std::string> b = lines(bounds.out);
  ASSERT_GT(b.size(), all.size());
  EXPECT_EQ(b[3], all[3]);
  EXPECT_EQ(b[4 + (b.size() - all.size())], all[4]);
}

// The new description has 31 switches whose names match no node, one more than the list of unbound
// items shows. It has no rooms, which must also remove the room part of the window report.
TEST(TrainCheckCabProgram, UnboundItemsStopAtThirtyAndNoRoomsNoRoomLines) {
  // Works on a copy of its own, because the description is overwritten and other tests read the
  // shared demo root.
  const std::filesystem::path root = cab_copy("unbound");
  std::string items;
  for (int i = 0; i < 31; ++i)
    items += "Switch ( ID ( " + std::to_string(i) + " ) Name ( MISSING" + std::to_string(i) + " ) )\r\n";
  test_support::write_file(
      cab_folder(root) / "DemoLocoCab.sd",
      "SIMISA@@@@@@@@@@JINX0t1t______\r\n\r\nshape ( DemoLocoCab.s\r\nESD_Interior (\r\nSwitches ( 31\r\n" +
          items +
          ")\r\nDisplays ( 2\r\nDisplay ( ID ( 7 ) Name ( NOSUCH ) DisplayType ( screen ) )\r\n"
          "Display ( ID ( 8 ) Name ( lever ) DisplayType ( arrow ) )\r\n)\r\n"
          "LocomotiveSignalization ( SignalLights ( Light ( SIGNOPE ) ) )\r\n"
          "InteriorGeometryInfo ( InteriorWindows ( InteriorWindow ( Name ( door ) ) ) )\r\n)\r\n)\r\n");
  const CheckRun r = run_check({root.string(), "--cab", "DemoLoco", "DemoLoco"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> all = lines(r.out);
  std::vector<std::string> unbound;
  for (const std::string& l : all)
    if (l.starts_with("  no node: ")) unbound.push_back(l);
  ASSERT_EQ(unbound.size(), 30u);  // the 31st switch and the signal light after it are cut
  EXPECT_EQ(unbound.front(), "  no node: switch 0 MISSING0");
  EXPECT_EQ(unbound.back(), "  no node: switch 29 MISSING29");
  const auto has = [&](const std::string& line) {
    return std::find(all.begin(), all.end(), line) != all.end();
  };
  EXPECT_TRUE(has("displays: 2, bound to a node: 1"));  // the arrow binds whatever its letter case
  EXPECT_TRUE(has("chairs: 0"));
  // The window is bound to the node through its name, "door", and the node's animation is reported
  // with it.
  EXPECT_TRUE(has("window door (opens 0) head out at (0.00 0.00 0.00): node yes, animated"));
  // Looks for three traces of rooms: a line of their own, the room named in a window's line, and
  // the SoundProof values that follow it there.
  EXPECT_FALSE(std::any_of(all.begin(), all.end(), [](const std::string& l) {
    return l.starts_with("room ") || l.find(": room ") != std::string::npos ||
           l.find("SoundProof") != std::string::npos;
  })) << r.out;
}

// The engine's Cabin names a repaint file in REP, which in turn names shape and description. Both
// are resolved from REP, not from the engine's folder: "../CABVIEW3D/DemoLocoCab.s" leads back to
// the demo's shape, and "other.sd" stays in REP.
TEST(TrainCheckCabProgram, ARepaintNamesTheShapeAndItsDescriptionFromItsOwnFolder) {
  const std::filesystem::path root = cab_copy("repainted");
  const std::filesystem::path loco = root / "TRAINS" / "TRAINSET" / "DemoLoco";
  test_support::write_file(
      loco / "DemoLoco.rtseng",
      "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nEngExtended (\r\n\tCabin ( REP/Cab.RePaint 0 )\r\n)\r\n");
  std::filesystem::create_directories(loco / "REP");
  std::filesystem::copy_file(cab_folder(root) / "DemoLocoCab.sd", loco / "REP" / "other.sd");
  // With the usual description gone from beside the shape, the run can succeed only through the
  // one that the repaint names.
  std::filesystem::remove(cab_folder(root) / "DemoLocoCab.sd");
  test_support::write_file(
      loco / "REP" / "Cab.RePaint",
      "SIMISA@@@@@@@@@@JINX0t1t______\r\n\r\nRepaint ( Shape ( ../CABVIEW3D/DemoLocoCab.s ) "
      "ShapeDescription ( other.sd ) TextureReplace ( a.ace b.ace ) )\r\n");
  const CheckRun r = run_check({root.string(), "--cab", "DemoLoco", "DemoLoco"});
  ASSERT_EQ(r.code, 0) << r.err;
  const std::vector<std::string> all = lines(r.out);
  ASSERT_GE(all.size(), 3u);
  // The two names in TextureReplace form one pair, hence one replacement.
  EXPECT_EQ(all[0], "repaint: shape ../CABVIEW3D/DemoLocoCab.s, 1 texture replacements");
  EXPECT_EQ(all[1], "cab shape TRAINS/TRAINSET/DemoLoco/CABVIEW3D/DemoLocoCab.s");
  EXPECT_EQ(all[2], "cab sd    TRAINS/TRAINSET/DemoLoco/REP/other.sd");
}

// Covers a word too few, a wagon instead of an engine, a name that does not exist, an empty
// repaint file and a cab without its description.
TEST(TrainCheckCabProgram, ErrorsGiveOneLineAndExitTwo) {
  const std::filesystem::path repaint = cab_copy("repaint");
  const std::filesystem::path loco = repaint / "TRAINS" / "TRAINSET" / "DemoLoco";
  test_support::write_file(
      loco / "DemoLoco.rtseng",
      "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nEngExtended (\r\n\tCabin ( x.REPAINT 0 )\r\n)\r\n");
  test_support::write_file(loco / "x.REPAINT", "");
  const std::filesystem::path no_sd = cab_copy("no-sd");
  std::filesystem::remove(cab_folder(no_sd) / "DemoLocoCab.sd");
  const std::string root = testing::dll_demo().root().string();
  struct Case {
    std::string root;
    std::vector<std::string> words;
    std::string err_end;
  };
  // A single word after --cab is still enough for the program to choose the cab mode, so the usage
  // line here is the cab check's own. A wagon and an unknown name give the same message.
  for (const Case& c : std::vector<Case>{
           {root, {"DemoLoco"}, "--cab <TRAINSET folder> <eng>\n"},
           {root, {"DemoBoxcar", "DemoBoxcar"}, "DemoBoxcar/DemoBoxcar: no engine with a Cabin\n"},
           {root, {"DemoLoco", "Nope"}, "DemoLoco/Nope: no engine with a Cabin\n"},
           {repaint.string(), {"DemoLoco", "DemoLoco"}, "x.REPAINT: not a repaint\n"},
           {no_sd.string(), {"DemoLoco", "DemoLoco"}, "no .sd\n"}}) {
    std::vector<std::string> args{c.root, "--cab"};
    args.insert(args.end(), c.words.begin(), c.words.end());
    const CheckRun r = run_check(args);
    EXPECT_EQ(r.code, 2) << c.err_end;
    // Just the end is compared, so a case need not spell out what comes before it, such as the
    // path of a scratch copy. The line count then makes sure that nothing else was written to
    // stderr.
    EXPECT_TRUE(r.err.ends_with(c.err_end)) << r.err;
    EXPECT_EQ(lines(r.err).size(), 1u) << r.err;
  }
}

}  // namespace
}  // namespace tarvelo::tools
