// The cab's triangle grid and its queries, the geometry built from a shape, and which nodes
// belong to which switch or display.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cab_fixture.h"

namespace tarvelo::viewer {
namespace {

using testing::a_switch;
using testing::add_node;
using testing::cab_over;

CabTriangleGrid grid_of(std::initializer_list<std::array<glm::vec3, 3>> triangles) {
  CabTriangleGrid grid;
  std::int32_t part = 0;
  for (const auto& t : triangles) grid.add(t[0], t[1], t[2], part++);
  EXPECT_TRUE(grid.build());
  return grid;
}

CabRayHit ray(const CabTriangleGrid& grid, const glm::vec3& from, const glm::vec3& dir, float reach,
              std::span<const std::uint8_t> skip = {}) {
  return grid.ray_hit(from, from + dir * reach, CabRayQuery{skip, dir, from, reach});
}

TEST(CabTriangleGrid, TheNearestTriangleAlongTheRayIsFoundThroughItsCells) {
  // Two walls across z at 1 and 2 m, over a floor 3 m long.
  const CabTriangleGrid grid = grid_of({{glm::vec3(-1, 0, 1), glm::vec3(1, 0, 1), glm::vec3(0, 2, 1)},
                                        {glm::vec3(-1, 0, 2), glm::vec3(1, 0, 2), glm::vec3(0, 2, 2)},
                                        {glm::vec3(-1, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 3)}});
  EXPECT_EQ(grid.cells_x, 9);
  EXPECT_EQ(grid.cells_z, 13);
  const CabRayHit hit = ray(grid, glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 1), 4);
  ASSERT_TRUE(hit.found);
  EXPECT_EQ(hit.node, 0);
  EXPECT_FLOAT_EQ(hit.distance, 1.0f);
  const std::uint8_t first_skipped[] = {1};
  EXPECT_EQ(ray(grid, glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 1), 4, first_skipped).node, 1);
  EXPECT_FALSE(ray(grid, glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, 1), 0.9f).found);  // out of reach
  EXPECT_FALSE(ray(grid, glm::vec3(0, 0.5f, 0), glm::vec3(0, 0, -1), 4).found);    // behind
  // Coming from far outside the grid the walk starts at its edge.
  EXPECT_EQ(ray(grid, glm::vec3(0, 0.5f, -5000), glm::vec3(0, 0, 1), 6000).node, 0);
  EXPECT_FALSE(CabTriangleGrid()
                   .ray_hit(glm::vec3(0), glm::vec3(1), CabRayQuery{{}, glm::vec3(1, 0, 0), {}, 1})
                   .found);
}

TEST(CabTriangleGrid, ARayAlongACellCornerVisitsBothSideCells) {
  // Small flat triangles, each inside one cell of 0.25 m: (0, 0) holds the grid's origin, then
  // the two cells beside the corner (0.25, 0.25) and one cell farther on.
  const auto in_cell = [](float x, float z) {
    return std::array<glm::vec3, 3>{glm::vec3(x + 0.1f, 0, z + 0.1f), glm::vec3(x + 0.15f, 0, z + 0.1f),
                                    glm::vec3(x + 0.1f, 0, z + 0.15f)};
  };
  const CabTriangleGrid grid =
      grid_of({{glm::vec3(0, 0, 0), glm::vec3(0.01f, 0, 0), glm::vec3(0, 0, 0.01f)},
               in_cell(0.25f, 0),
               in_cell(0, 0.25f),
               in_cell(0.5f, 0),
               {glm::vec3(1, 0, 1), glm::vec3(1.01f, 0, 1), glm::vec3(1, 0, 1.01f)}});
  // From the middle of cell (0, 0) through the corner into cell (1, 1).
  const glm::vec3 dir = glm::normalize(glm::vec3(1, 0, 1));
  EXPECT_FALSE(ray(grid, glm::vec3(0.125f, 1, 0.125f), dir, 0.25f).found);
  EXPECT_EQ(grid.stamps[1], grid.stamp);
  EXPECT_EQ(grid.stamps[2], grid.stamp);
  EXPECT_NE(grid.stamps[3], grid.stamp);
}

TEST(CabTriangleGrid, ATriangleInManyCellsIsTestedOncePerQuery) {
  // A wall across the whole grid lies in every column of its row.
  CabTriangleGrid grid = grid_of({{glm::vec3(-2, 0, 1), glm::vec3(2, 0, 1), glm::vec3(0, 2, 1)}});
  std::size_t listed = 0;
  for (std::uint32_t t : grid.cell_triangles) listed += t == 0;
  EXPECT_GT(listed, 10u);
  const glm::vec3 from(-1.9f, 0.1f, 0.9f), to(1.9f, 0.1f, 1.1f);
  EXPECT_TRUE(grid.segment_blocked(from, to, {}));
  EXPECT_EQ(grid.stamps[0], grid.stamp);
  // After the counter wraps, every stamp is cleared and triangles are tested again.
  grid.stamp = 0xFFFFFFFFu;
  grid.stamps[0] = 1;  // a stamp left over from before the wrap
  EXPECT_TRUE(grid.segment_blocked(from, to, {}));
  EXPECT_EQ(grid.stamp, 1u);
  EXPECT_FALSE(grid.segment_blocked(glm::vec3(0, 0.1f, 0), glm::vec3(0, 0.1f, 0.9f), {}));
}

TEST(CabTriangleGrid, TheFloorIsTheHighestWalkableTriangleWithinTheHeights) {
  const CabTriangleGrid grid =
      grid_of({{glm::vec3(-1, 0, -1), glm::vec3(-1, 0, 1), glm::vec3(1, 0, -1)},           // floor at 0
               {glm::vec3(-1, 0.5f, -1), glm::vec3(-1, 0.5f, 1), glm::vec3(1, 0.5f, -1)},  // a step above it
               {glm::vec3(-1, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 3, 0)}});  // a wall, never a floor
  const struct {
    float x, z, lowest, highest;
    bool found;
    float height;
  } cases[] = {
      {-0.5f, -0.5f, -1, 1, true, 0.5f},      // both: the higher one
      {-0.5f, -0.5f, -1, 0.49f, true, 0.0f},  // the step just above the highest accepted
      {-0.5f, -0.5f, 0.6f, 3, false, 0},      // the wall is not walkable
      {0.8f, 0.8f, -1, 1, false, 0},          // outside both triangles
      {50, 50, -1, 1, false, 0},              // outside the grid
  };
  for (const auto& c : cases) {
    const CabFloor floor = grid.floor_under(c.x, c.z, c.lowest, c.highest, {});
    EXPECT_EQ(floor.found, c.found) << c.x << " " << c.highest;
    if (c.found) {
      EXPECT_FLOAT_EQ(floor.height, c.height) << c.x << " " << c.highest;
    }
  }
}

TEST(CabTriangleGrid, HostileCornersAreDroppedOrTheGridIsRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  CabTriangleGrid grid;
  grid.add(glm::vec3(nan, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), 0);
  grid.add(glm::vec3(inf, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), 0);
  grid.add(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(2, 0, 0), 0);  // no area
  EXPECT_TRUE(grid.triangles.empty());
  grid.add(glm::vec3(0, 0, 0), glm::vec3(1, 0, 0), glm::vec3(0, 0, 1), 0);
  grid.add(glm::vec3(3000, 0, 3000), glm::vec3(3001, 0, 3000), glm::vec3(3000, 0, 3001), 0);  // km apart
  EXPECT_EQ(grid.triangles.size(), 2u);
  EXPECT_FALSE(grid.build());
  EXPECT_TRUE(grid.triangles.empty());
  EXPECT_FALSE(grid.segment_blocked(glm::vec3(0, -1, 0.2f), glm::vec3(0.2f, 1, 0.2f), {}));
  EXPECT_FALSE(grid.floor_under(0.2f, 0.2f, -1, 1, {}).found);
}

TEST(CabGeometry, NodesAreFoundByNameRestPositionsChainAndLoopsEnd) {
  formats::ShapeModel shape;
  add_node(shape, "ROOT", -1, glm::vec3(0), glm::vec3(-1), glm::vec3(1));
  add_node(shape, "Arm", 0, glm::vec3(0, 1, 0), glm::vec3(-0.1f), glm::vec3(0.1f));
  add_node(shape, "HAND", 1, glm::vec3(0, 0, 2), glm::vec3(-0.1f), glm::vec3(0.1f));
  add_node(shape, "arm", 0, glm::vec3(5, 0, 0), glm::vec3(-0.1f), glm::vec3(0.1f));  // a second of one name
  bool too_large = true;
  auto g = build_cab_geometry(shape, too_large);
  ASSERT_TRUE(g);
  EXPECT_FALSE(too_large);
  EXPECT_EQ(g->grid.triangles.size(), 48u);
  EXPECT_EQ(g->node("ARM"), 1);
  EXPECT_EQ(g->node("hand"), 2);
  EXPECT_EQ(g->frame_rate, 30);  // no animation
  EXPECT_EQ(g->rest_positions[2], glm::vec3(0, 1, 2));
  // A hierarchy whose parents loop still ends.
  shape.hierarchy = {-1, 2, 1, 3};
  g = build_cab_geometry(shape, too_large);
  ASSERT_TRUE(g);
  EXPECT_EQ(g->parents[3], 3);
  auto cab = cab_over(shape, formats::InteriorDetails{});
  EXPECT_EQ(cab->part_owner.size(), 4u);
  // Nothing to draw: no geometry.
  EXPECT_FALSE(build_cab_geometry(formats::ShapeModel{}, too_large));
}

TEST(CabGeometry, NodesBelongToTheNearestNamedSwitchOrDisplay) {
  formats::ShapeModel shape;
  add_node(shape, "CAB", -1, glm::vec3(0), glm::vec3(-1, 0, -1), glm::vec3(1, 0.1f, 1));
  add_node(shape, "LEVER", 0, glm::vec3(0.5f, 1, 0), glm::vec3(-0.05f, 0, -0.05f),
           glm::vec3(0.05f, 0.4f, 0.05f));
  add_node(shape, "KNOB", 1, glm::vec3(0, 0.4f, 0), glm::vec3(-0.05f), glm::vec3(0.05f));
  add_node(shape, "GAUGE", 0, glm::vec3(-0.5f, 1, 0), glm::vec3(-0.1f), glm::vec3(0.1f));
  add_node(shape, "BOTH", 0, glm::vec3(0, 1, 0.5f), glm::vec3(-0.1f), glm::vec3(0.1f));
  add_node(shape, "EMPTY", 0, glm::vec3(0, 2, 0), glm::vec3(0), glm::vec3(0), false);
  formats::InteriorDetails interior;
  interior.switches = {a_switch(1, "lever"), a_switch(2, "both"), a_switch(3, "EMPTY"),
                       a_switch(4, "NOWHERE"), a_switch(5, "")};
  interior.switches[3].position = {1, 2, 3};
  formats::InteriorDetails::Display gauge, both;
  gauge.name = "GAUGE";
  both.name = "BOTH";
  interior.displays = {gauge, both};
  const auto cab = cab_over(shape, interior);
  EXPECT_EQ(cab->part_owner, (std::vector<std::int32_t>{0, 1, 1, -1, 2, 3}));
  EXPECT_EQ(cab->switch_nodes[0], (std::vector<std::int32_t>{1, 2}));
  ASSERT_TRUE(cab->switch_centres[0].valid);
  EXPECT_NEAR(cab->switch_centres[0].point.y, 1.225f, 1e-5f);  // the lever and its knob
  EXPECT_TRUE(cab->display_centres[0].valid);
  EXPECT_FALSE(cab->display_centres[1].valid);  // its node went to the switch
  // Places: the centre, else the description's position, else the node's rest position.
  const struct {
    std::size_t index;
    bool known;
    glm::vec3 point;
  } places[] = {{0, true, glm::vec3(0.5f, 1.225f, 0)},
                {2, true, glm::vec3(0, 2, 0)},  // a node without triangles: its rest position
                {3, true, glm::vec3(1, 2, 3)},
                {4, false, glm::vec3(0)}};
  for (const auto& p : places) {
    const CabView::Point at = cab->switch_position(p.index);
    EXPECT_EQ(at.valid, p.known) << p.index;
    if (p.known) {
      EXPECT_LT(glm::distance(at.point, p.point), 1e-5f) << p.index;
    }
  }
  EXPECT_FALSE(cab->switch_position(99).valid);
}

}  // namespace
}  // namespace tarvelo::viewer
