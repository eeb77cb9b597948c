// Sky layer domes: their size as the construction gives it, the cases that build none, and where
// the bands lie.

#include "tarvelo/renderer/sky/sky_dome.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tarvelo::renderer {
namespace {

formats::SkyLayer layer_of(int32_t faces, int32_t radius, int32_t height,
                           std::vector<formats::SkyEdgeStep> steps) {
  formats::SkyLayer layer;
  layer.top_faces = faces;
  layer.top_radius = radius;
  layer.top_height = height;
  layer.edge_steps = std::move(steps);
  return layer;
}

TEST(SkyDome, CountsFollowFacesAndSteps) {
  struct Case {
    int32_t n;
    size_t k;
  };
  for (const Case c : {Case{3, 1}, Case{8, 2}, Case{24, 3}}) {
    std::vector<formats::SkyEdgeStep> steps;
    for (size_t j = 0; j < c.k; ++j) steps.push_back({int32_t(800 - 400 * j), int32_t(1200 + 100 * j)});
    const SkyDome dome = build_sky_dome(layer_of(c.n, 1000, 1000, steps));
    // Apex, ring and its first vertex again; per band 2n vertices and the first pair again.
    EXPECT_EQ(dome.vertices.size(), size_t(1 + c.n + 1) + c.k * size_t(2 * c.n + 2)) << c.n;
    // n cap triangles, 2n per band.
    EXPECT_EQ(dome.indices.size(), size_t(3 * c.n) + c.k * size_t(6 * c.n)) << c.n;
    for (uint32_t i : dome.indices) EXPECT_LT(i, dome.vertices.size());
  }
}

TEST(SkyDome, BuildsNothingWithoutAShape) {
  const std::vector<formats::SkyEdgeStep> step{{500, 900}};
  for (const formats::SkyLayer& layer : {layer_of(2, 1000, 1000, step), layer_of(8, 0, 1000, step),
                                         layer_of(8, 1000, 0, step), layer_of(8, 1000, 1000, {})}) {
    const SkyDome dome = build_sky_dome(layer);
    EXPECT_TRUE(dome.vertices.empty());
    EXPECT_TRUE(dome.indices.empty());
  }
}

TEST(SkyDome, BandsStepDownAndWiden) {
  formats::SkyLayer layer = layer_of(4, 1000, 1000, {{500, 2000}});
  layer.shader.frames.push_back({});
  layer.shader.frames[0].uv_tiles = {4.0f, 2.0f};
  const SkyDome dome = build_sky_dome(layer);
  ASSERT_EQ(dome.vertices.size(), 16u);
  EXPECT_EQ(dome.vertices[0].position, glm::vec3(0, 1000, 0));
  EXPECT_EQ(dome.vertices[0].uv, glm::vec2(2.0f, 1.0f));  // half the tiling
  // Ring vertex 0 at a = 0 lies on -z; its band partner twice as far out, 500 m down.
  EXPECT_NEAR(dome.vertices[1].position.z, -1000.0f, 1e-3f);
  const SkyVertex& lower = dome.vertices[6 + 1];
  EXPECT_NEAR(lower.position.z, -2000.0f, 1e-2f);
  EXPECT_EQ(lower.position.y, 500.0f);
  // t = 500 / 1000 + 2 stretches the uv away from the middle.
  EXPECT_NEAR(lower.uv.y, (dome.vertices[1].uv.y - 1.0f) * 2.5f + 1.0f, 1e-5f);
  // The last pair closes the band.
  EXPECT_EQ(dome.vertices[14].position, dome.vertices[6].position);
  EXPECT_EQ(dome.vertices[15].position, dome.vertices[7].position);
}

}  // namespace
}  // namespace tarvelo::renderer
