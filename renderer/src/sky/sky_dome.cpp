/*
 * Builds a sky layer's mesh as a flat fan for the top and one band of triangles for each edge step
 * below it. Each band starts from the lower ring of the one before, so steps must be in order from
 * the top outwards. A layer without a usable top or without steps gives an empty dome.
 */
#include "tarvelo/renderer/sky/sky_dome.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace tarvelo::renderer {

SkyDome build_sky_dome(const formats::SkyLayer& layer) {
  SkyDome dome;
  const int32_t n = layer.top_faces;
  const float radius = float(layer.top_radius), height = float(layer.top_height);
  // The checks on radius and height also keep the divisions below from meeting zero in the first
  // band.
  if (n <= 2 || layer.top_radius == 0 || layer.top_height == 0 || layer.edge_steps.empty()) return dome;
  glm::vec2 tiles{1.0f, 1.0f};
  if (!layer.shader.frames.empty())
    tiles = {layer.shader.frames[0].uv_tiles[0], layer.shader.frames[0].uv_tiles[1]};
  const glm::vec2 half = tiles * 0.5f;

  std::vector<SkyVertex> upper;
  upper.reserve(n);
  for (int32_t i = 0; i < n; ++i) {
    const float a = -2.0f * std::numbers::pi_v<float> * float(i) / float(n);
    upper.push_back({{-radius * std::sin(a), height, -radius * std::cos(a)},
                     {half.x * std::sin(a) + half.x, half.y * std::cos(a) + half.y}});
  }
  dome.vertices.push_back({{0.0f, height, 0.0f}, half});
  dome.vertices.insert(dome.vertices.end(), upper.begin(), upper.end());
  // The first rim vertex is repeated so that the last fan triangle, of indices 0, n and n + 1,
  // closes the circle.
  dome.vertices.push_back(upper.front());
  for (int32_t k = 1; k <= n; ++k)
    dome.indices.insert(dome.indices.end(), {0u, uint32_t(k), uint32_t(k + 1)});

  float last_height = height, last_radius = radius;
  for (const formats::SkyEdgeStep& step : layer.edge_steps) {
    // A zero radius above would divide by zero; the band then closes to the axis.
    const float o = last_radius != 0.0f ? float(step.radius) / last_radius : 0.0f;
    // Texture coordinates spread from the centre by the radius ratio plus the drop relative to the
    // top's height: a drop of 50 under a height of 100 at an equal radius gives 1.5. As v.uv
    // already holds earlier bands' scaling, the factors multiply.
    const float t = std::abs(last_height - float(step.height)) / height + o;
    const auto first = uint32_t(dome.vertices.size());
    std::vector<SkyVertex> lower;
    lower.reserve(n);
    for (const SkyVertex& v : upper) {
      const SkyVertex down{{v.position.x * o, float(step.height), v.position.z * o},
                           (v.uv - half) * t + half};
      dome.vertices.push_back(v);
      dome.vertices.push_back(down);
      lower.push_back(down);
    }
    dome.vertices.push_back(upper.front());
    dome.vertices.push_back(lower.front());
    // Upper and lower vertices alternate, 2n + 2 with the closing pair, so each three neighbours
    // form one of 2n triangles.
    for (uint32_t k = 0; k < uint32_t(2 * n); ++k)
      dome.indices.insert(dome.indices.end(), {first + k, first + k + 1, first + k + 2});
    upper = std::move(lower);
    last_height = float(step.height);
    last_radius = float(step.radius);
  }
  return dome;
}

}  // namespace tarvelo::renderer
