// The grid of track and road segments that forests keep clear, and the process-wide instance.

#include "tarvelo/renderer/terrain/forest_clearance.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::renderer {
namespace {

using Indices = std::vector<uint32_t>;

TEST(ForestClearance, SegmentsEnterTheCellsOfTheirBoundingBox) {
  ForestClearance clearance;
  clearance.add_segment(10, 10, 70, 10, 1.5f);
  clearance.add_segment(-5, -5, 5, 5, 2.0f);
  for (int i : {1, 2}) EXPECT_EQ(clearance.cell_segments(i, 0), Indices{0}) << i;
  EXPECT_EQ(clearance.cell_segments(3, 0), Indices{});
  EXPECT_EQ(clearance.cell_segments(-1, -1), Indices{1});
  EXPECT_EQ(clearance.cell_segments(-1, 0), Indices{1});
  EXPECT_EQ(clearance.cell_segments(0, -1), Indices{1});
  EXPECT_EQ(clearance.cell_segments(0, 0), (Indices{0, 1}));
  // The half-width does not widen the cells: a wide segment inside one cell stays there.
  clearance.add_segment(40, 40, 41, 41, 30.0f);
  EXPECT_EQ(clearance.cell_segments(1, 1), Indices{2});
  EXPECT_EQ(clearance.cell_segments(0, 1), Indices{});
  EXPECT_EQ(clearance.segments().size(), 3u);
}

TEST(ForestClearance, DistancesToTheNearestSegment) {
  ForestClearance clearance;
  clearance.add_segment(-5, -5, 5, 5, 2.0f);
  EXPECT_NEAR(clearance.distance_to(0, 3, 10), 3 / std::sqrt(2.0) - 2, 1e-9);
  EXPECT_EQ(clearance.distance_to(100, 100, 10), 10);           // nothing near
  EXPECT_NEAR(clearance.distance_to(8, 9, 10), 5.0 - 2, 1e-9);  // beyond the end: to the end point
  EXPECT_LT(clearance.distance_to(1, 1, 10), 0);                // within the half-width
  // Only cells within the square are asked: a segment 40 m off is not seen with radius 10.
  ForestClearance far;
  far.add_segment(100, -50, 100, 50, 0.5f);
  EXPECT_EQ(far.distance_to(60, 0, 10), 10);
  EXPECT_NEAR(far.distance_to(60, 0, 50), 39.5, 1e-9);
  // A square much wider than the grid gives the same answer as walking it.
  EXPECT_NEAR(far.distance_to(60, 0, 1.0e7), 39.5, 1e-9);
  EXPECT_EQ(far.distance_to(NAN, 0, 10), 10);

  ForestClearance point;
  point.add_segment(3, 4, 3, 4, 1.0f);  // both ends equal: the distance to that point
  EXPECT_NEAR(point.distance_to(0, 0, 20), 4.0, 1e-9);
}

// A damaged track database can give a segment kilometres or light years long. Its box is not
// walked cell by cell: it is entered along the segment, or left out and counted.
TEST(ForestClearance, AbsurdSegmentsAreEnteredAlongTheirLengthOrLeftOut) {
  ForestClearance clearance;
  clearance.add_segment(0, 0, 10000, 10000, 1.5f);  // a box of 313 × 313 cells
  EXPECT_EQ(clearance.cell_segments(156, 156), Indices{0});
  EXPECT_EQ(clearance.cell_segments(0, 312), Indices{});  // the box's far corner, 7 km off the line
  EXPECT_NEAR(clearance.distance_to(5000, 5010, 20), 10 / std::sqrt(2.0) - 1.5, 1e-6);
  EXPECT_EQ(clearance.distance_to(10, 9990, 20), 20);
  EXPECT_EQ(clearance.left_out_segments(), 0u);

  clearance.add_segment(-1e300, 0, 1e300, 0, 1.5f);
  clearance.add_segment(0, 0, 3e7, 3e7, 1.5f);
  clearance.add_segment(NAN, 0, 5, 5, 1.5f);
  clearance.add_segment(0, 0, INFINITY, 0, 1.5f);
  EXPECT_EQ(clearance.segments().size(), 5u);
  EXPECT_EQ(clearance.left_out_segments(), 4u);
  EXPECT_EQ(clearance.cell_segments(0, 0), Indices{0});
  EXPECT_NEAR(clearance.distance_to(3, 0, 10), 3 / std::sqrt(2.0) - 1.5, 1e-6);

  // Within a tile's worth of cells the box is entered whole, as for any sound segment.
  clearance.add_segment(0, 0, 2000, 2000, 1.5f);
  EXPECT_EQ(clearance.cell_segments(0, 62), (Indices{5}));
}

TEST(ForestClearance, TheInstalledClearanceAndItsDistance) {
  auto clearance = std::make_shared<ForestClearance>();
  clearance->add_segment(0, 0, 10, 0, 1.5f);
  set_forest_clearance(clearance);

  set_forest_clearance_distance(-1);
  EXPECT_EQ(forest_clearance_distance(), 0.0f);
  EXPECT_EQ(forest_clearance().clearance, nullptr);  // distance 0: forests keep every tree

  set_forest_clearance_distance(4);
  ForestClearanceView view = forest_clearance();
  EXPECT_EQ(view.clearance.get(), clearance.get());
  EXPECT_EQ(view.distance, 4.0f);

  set_forest_clearance(std::make_shared<ForestClearance>());  // without segments
  view = forest_clearance();
  EXPECT_EQ(view.clearance, nullptr);
  EXPECT_EQ(view.distance, 0.0f);
  set_forest_clearance(nullptr);
  set_forest_clearance_distance(0);

  const ForestTreeCounts before = forest_tree_counts();
  count_forest_trees(5, 2);
  const ForestTreeCounts after = forest_tree_counts();
  EXPECT_EQ(after.kept - before.kept, 5u);
  EXPECT_EQ(after.removed - before.removed, 2u);
}

}  // namespace
}  // namespace tarvelo::renderer
