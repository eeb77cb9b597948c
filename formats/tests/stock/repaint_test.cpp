/*
 * Covers reading a repaint's text and finding the shape descriptor that belongs to a path. The
 * lookup tests write or mount repaint files before asking for descriptors. Together they fix the
 * order of preference: the named description, then the named shape with its extension changed,
 * then the repaint's own name.
 */
#include "tarvelo/formats/stock/repaint.h"

#include "cabs/cab_fixtures.h"
#include "temp_tree.h"

#include <gtest/gtest.h>

namespace tarvelo::formats {
namespace {

// Dereferences the parse result unchecked, so it takes only literals that are valid paths.
core::VirtualPath path(const char* text) { return *core::VirtualPath::parse(text); }

TEST(Repaint, ReadsTheWindows1251Fixture) {
  const Repaint r = parse_repaint(testing::read_fixture("cab/TRAINS/TRAINSET/CAB/red.REPAINT"));
  EXPECT_EQ(r.shape, "cab.s");
  EXPECT_EQ(r.shape_description, "");
  ASSERT_EQ(r.texture_replacements.size(), 1u) << "a replacement with one value is skipped";
  EXPECT_EQ(r.texture_replacements[0].texture, "body.ace");
  EXPECT_EQ(r.texture_replacements[0].replacement, "красный.ace");
}

TEST(Repaint, BlocksAndBadText) {
  // The block is found two levels down, and the first Repaint in the text wins over the later one
  // with b.s. The third value of TextureReplace is dropped.
  const Repaint nested = parse_repaint(
      "Outer ( Inner ( Repaint ( Shape ( a.s ) TextureReplace ( x.ace y.ace extra ) ) ) ) Repaint ( Shape ( "
      "b.s ) )");
  EXPECT_EQ(nested.shape, "a.s");
  ASSERT_EQ(nested.texture_replacements.size(), 1u);
  EXPECT_EQ(nested.texture_replacements[0].replacement, "y.ace");
  EXPECT_EQ(parse_repaint("Repaint ( Shape ( ) ShapeDescription ( d.sd ) )").shape_description, "d.sd");
  EXPECT_EQ(parse_repaint("\xFF\xFE"
                          "R")
                .shape,
            "");
  // Shape is read only inside a Repaint block.
  EXPECT_EQ(parse_repaint("Shape ( a.s )").shape, "");
}

TEST(Repaint, FindsTheShapeDescriptor) {
  testing::TempTree tree;
  tree.write("TRAINS/TRAINSET/CAR/red.REPAINT", "Repaint ( Shape ( car.s ) )");
  tree.write("TRAINS/TRAINSET/CAR/blue.repaint",
             "Repaint ( Shape ( car.s ) ShapeDescription ( ../common/car2.sd ) )");
  tree.write("TRAINS/TRAINSET/CAR/empty.repaint", "nothing here");
  tree.write("TRAINS/TRAINSET/CAR/rooted.repaint", "Repaint ( Shape ( /abs.s ) )");
  core::Vfs vfs;
  vfs.mount_folder(tree.root(), core::MountOptions{});
  vfs.rebuild_index();
  // A path that is no repaint just gets the .sd extension; no Car.S exists in the tree.
  EXPECT_EQ(find_repaint_file(vfs, path("TRAINS/TRAINSET/CAR/Car.S")).text, "TRAINS/TRAINSET/CAR/Car.sd");
  EXPECT_EQ(find_repaint_file(vfs, path("TRAINS/TRAINSET/CAR/red.REPAINT")).text,
            "TRAINS/TRAINSET/CAR/car.sd");
  // The description wins over car.s and is resolved from the repaint's folder, so CAR/../common
  // becomes TRAINS/TRAINSET/common.
  EXPECT_EQ(find_repaint_file(vfs, path("TRAINS/TRAINSET/CAR/blue.repaint")).text,
            "TRAINS/TRAINSET/common/car2.sd");
  EXPECT_EQ(find_repaint_file(vfs, path("TRAINS/TRAINSET/CAR/gone.repaint")).text,
            "TRAINS/TRAINSET/CAR/gone.sd");
  // A shape path starting with a slash is refused, which leaves the repaint's own name.
  EXPECT_EQ(find_repaint_file(vfs, path("TRAINS/TRAINSET/CAR/rooted.repaint")).text,
            "TRAINS/TRAINSET/CAR/rooted.sd");
  // A repaint that names no shape falls back to its own name, not to the folder's.
  EXPECT_EQ(find_repaint_file(vfs, path("TRAINS/TRAINSET/CAR/empty.repaint")).text,
            "TRAINS/TRAINSET/CAR/empty.sd");
}

TEST(Repaint, CarShapeLeadsToItsDescriptor) {
  core::Vfs vfs;
  testing::mount_cab_content(vfs);
  const core::VirtualPath sd = find_repaint_file(vfs, path("trains/trainset/cab/RED.repaint"));
  // The key is the lower-case form, so it does not depend on how the request was spelled.
  EXPECT_EQ(sd.key, "trains/trainset/cab/cab.sd");
  EXPECT_TRUE(vfs.exists(sd));
}

}  // namespace
}  // namespace tarvelo::formats
