// Scenery shapes as walk collision: a hand-made floor, a damaged one refused whole, and the demo
// station read through the content file system, never from outside it.
#include <gtest/gtest.h>

#include "../train_view_fixture.h"
#include "tarvelo/formats/shapes/shape_model.h"
#include "tarvelo/viewer/train/engineer/cab_collision.h"

namespace tarvelo::viewer::testing {
namespace {

// A 2 m square at 1 m height, as two triangles.
formats::ShapeModel square() {
  formats::ShapeModel shape;
  for (const auto& [x, z] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
    formats::ShapeVertex v;
    v.position = {x, 1.0f, z};
    shape.vertices.push_back(v);
  }
  shape.indices = {0, 1, 2, 0, 2, 3};
  formats::ShapeDraw draw;
  draw.index_count = 6;
  draw.matrix = -1;
  shape.draws.push_back(draw);
  return shape;
}

TEST(CabCollision, AShapeIsBuiltOnlyWhenEveryIndexHasItsPoint) {
  const auto floor = build_cab_collision(square());
  ASSERT_TRUE(floor);
  const CabFloor found = floor->grid.floor_under(0.3f, -0.2f, -1.0f, 2.0f, {});
  EXPECT_TRUE(found.found);
  EXPECT_FLOAT_EQ(found.height, 1.0f);
  EXPECT_FALSE(floor->grid.floor_under(3.0f, 0.0f, -1.0f, 2.0f, {}).found);

  formats::ShapeModel damaged = square();
  damaged.indices.push_back(4);  // past the four points, in no draw
  EXPECT_FALSE(build_cab_collision(damaged));
  formats::ShapeModel empty = square();
  empty.draws.clear();
  EXPECT_FALSE(build_cab_collision(empty));
  formats::ShapeModel flat = square();
  for (auto& v : flat.vertices) v.position.x = 0;  // triangles without area
  EXPECT_FALSE(build_cab_collision(flat));
}

TEST(CabCollision, TheDemoStationStopsAWalkerAndCarriesOneOnItsRoof) {
  DemoView demo;
  const auto station = load_cab_collision(*demo.vfs, "ROUTES/Demo/SHAPES/DemoStation.s");
  ASSERT_TRUE(station);
  EXPECT_TRUE(station->grid.segment_blocked(glm::vec3(-10, 1, 0), glm::vec3(0, 1, 0), {}));
  EXPECT_FALSE(station->grid.segment_blocked(glm::vec3(-10, 1, 0), glm::vec3(-9, 1, 0), {}));
  const CabFloor roof = station->grid.floor_under(0, 0, 0.5f, 10, {});
  ASSERT_TRUE(roof.found);
  EXPECT_NEAR(roof.height, 4.0f, 1e-4f);

  for (const char* outside :
       {"../ROUTES/Demo/SHAPES/DemoStation.s", "ROUTES/../../ROUTES/Demo/SHAPES/DemoStation.s",
        "/ROUTES/Demo/SHAPES/DemoStation.s", "C:/ROUTES/Demo/SHAPES/DemoStation.s", "",
        "ROUTES/Demo/SHAPES/NoSuch.s", "ROUTES/Demo/Demo.trk"})
    EXPECT_FALSE(load_cab_collision(*demo.vfs, outside)) << outside;
}

}  // namespace
}  // namespace tarvelo::viewer::testing
