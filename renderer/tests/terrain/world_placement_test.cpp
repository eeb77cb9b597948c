// Frustum planes and sphere culling, and the conversions between world tiles and the local frame.

#include "tarvelo/renderer/terrain/world_placement.h"
#include "tarvelo/renderer/models/frustum.h"

#include "tarvelo/formats/world/world_tile.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace tarvelo::renderer {
namespace {

TEST(Frustum, PlanesOfTheIdentityAndOfAPerspective) {
  const FrustumPlanes planes = frustum_planes(glm::mat4(1));
  const glm::vec4 expected[6] = {{1, 0, 0, 1},  {-1, 0, 0, 1}, {0, 1, 0, 1},
                                 {0, -1, 0, 1}, {0, 0, 1, 0},  {0, 0, -1, 1}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(planes[size_t(i)], expected[i]) << i;

  // Reversed depth: near maps to 1 and far to 0, so plane 4 is the far plane and 5 the near one.
  const glm::mat4 projection = glm::perspectiveRH_ZO(1.0f, 1.0f, 100.0f, 0.5f);  // far and near swapped
  const FrustumPlanes p = frustum_planes(projection);
  for (const glm::vec4& plane : p) EXPECT_NEAR(glm::length(glm::vec3(plane)), 1.0f, 1e-6f);
  EXPECT_TRUE(sphere_in_frustum(p, {0, 0, -50}, 0));
  EXPECT_FALSE(sphere_in_frustum(p, {0, 0, -150}, 1));      // beyond the far plane
  EXPECT_FALSE(sphere_in_frustum(p, {0, 0, -0.2f}, 0.1f));  // before the near plane
  EXPECT_FALSE(sphere_in_frustum(p, {80, 0, -50}, 5));
  EXPECT_TRUE(sphere_in_frustum(p, {80, 0, -50}, 60));
}

TEST(Frustum, SpheresTouchingFromOutsideAreKept) {
  const FrustumPlanes planes = frustum_planes(glm::mat4(1));
  // Plane 0 is x = -1: a sphere centred at x = -3 with radius 2 touches it.
  EXPECT_TRUE(sphere_in_frustum(planes, {-3, 0, 0.5f}, 2));
  EXPECT_FALSE(sphere_in_frustum(planes, {std::nextafter(-3.0f, -4.0f), 0, 0.5f}, 2));
  EXPECT_FALSE(sphere_in_frustum(planes, {0, 0, -0.001f}, 0));  // a point just behind depth 0
  EXPECT_TRUE(sphere_in_frustum(planes, {0, 0, 0}, 0));
  EXPECT_TRUE(
      sphere_in_frustum(planes, {NAN, 0, 0.5f}, 1));  // never rejected by a distance that is not a number
}

TEST(WorldPlacement, LocalPointsWrapIntoTiles) {
  const formats::RoutePosition origin{};
  struct Case {
    float x;
    int32_t tile;
    double local;
  };
  for (const Case c :
       {Case{1024, 1, -1024}, {-1024, 0, -1024}, {1023.5f, 0, 1023.5}, {-1025, -1, 1023}, {5000, 2, 904}}) {
    const formats::RoutePosition p = route_position_from_local({c.x, 7, c.x}, origin);
    EXPECT_EQ(p.tile_x, c.tile) << c.x;
    EXPECT_EQ(p.x, c.local) << c.x;
    EXPECT_EQ(p.tile_z, c.tile) << c.x;
    EXPECT_EQ(p.z, c.local) << c.x;
    EXPECT_EQ(p.y, 7.0);
  }
  const formats::RoutePosition p = route_position_from_local({10, -3, -2000}, {-5, 9, 1000.25, 50, -100});
  EXPECT_EQ(p, (formats::RoutePosition{-5, 8, 1010.25, 47, -52}));
}

TEST(WorldPlacement, HugeAndNonFiniteCoordinatesGiveBoundedTiles) {
  const float inf = std::numeric_limits<float>::infinity();
  const formats::RoutePosition origin{2000000000, -2000000000, 0, 0, 0};
  // Far beyond any tile: the tile stops at the 32-bit limits instead of overflowing.
  formats::RoutePosition p = route_position_from_local({3.0e38f, 0, -3.0e38f}, origin);
  EXPECT_EQ(p.tile_x, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(p.tile_z, std::numeric_limits<int32_t>::min());
  p = route_position_from_local({inf, 0, -inf}, origin);
  EXPECT_EQ(p.tile_x, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(p.tile_z, std::numeric_limits<int32_t>::min());
  p = route_position_from_local({NAN, NAN, 1.0f}, origin);
  EXPECT_EQ(p.tile_x, origin.tile_x);
  EXPECT_TRUE(std::isnan(p.x));
  EXPECT_EQ(p.tile_z, origin.tile_z);

  // Tiles at opposite ends of the range: the difference is taken without overflow.
  formats::WorldObjectPlacement object;
  object.tile_x = std::numeric_limits<int32_t>::max();
  object.tile_z = std::numeric_limits<int32_t>::min();
  const glm::mat4 m = world_item_transform(
      object, {std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), 0, 0, 0});
  EXPECT_FLOAT_EQ(m[3][0], float(4294967295.0 * 2048));
  EXPECT_FLOAT_EQ(m[3][2], float(-4294967295.0 * 2048));
}

TEST(WorldPlacement, ObjectTransformsTurnByTheConjugateQuaternion) {
  std::mt19937 random(28);
  std::uniform_real_distribution<float> component(-1, 1);
  for (int i = 0; i < 1000; ++i) {
    glm::quat q(component(random), component(random), component(random), component(random));
    q = glm::normalize(q);
    formats::WorldObjectPlacement object;
    object.rotation = {q.x, q.y, q.z, q.w};
    const glm::mat4 m = world_item_transform(object, {});
    const glm::mat4 expected = glm::mat4_cast(glm::conjugate(q));
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 4; ++r) ASSERT_NEAR(m[c][r], expected[c][r], 1e-6f) << i << " " << c << r;
  }

  formats::WorldObjectPlacement object;
  object.tile_x = 3;
  object.tile_z = -2;
  object.x = 100.5;
  object.y = 12;
  object.z = -30;
  const formats::RoutePosition origin{3, -2, 0.5, 2, 10};
  const glm::mat4 same_tile = world_item_transform(object, origin);
  EXPECT_EQ(same_tile, glm::translate(glm::mat4(1), glm::vec3(100, 10, -40)));
  object.tile_x = 5;  // two tiles east
  EXPECT_EQ(world_item_transform(object, origin)[3][0], same_tile[3][0] + 4096);
}

}  // namespace
}  // namespace tarvelo::renderer
