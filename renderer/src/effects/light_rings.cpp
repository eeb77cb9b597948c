/*
 * Sorts lights into distance rings around a centre, so that a lit position can use the short list
 * of one ring. reset sets the centre and both ring widths and has to come before add and
 * ring_index. The width for adding and the one for lookup can differ, and a light may sit in
 * several rings.
 */
#include "tarvelo/renderer/effects/light_rings.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace tarvelo::renderer {

void LightRings::reset(const glm::vec3& eye, float range_a, float range_b) {
  for (auto& ring : ring_lights) ring.clear();
  for (auto& ring : ring_distances) ring.clear();
  lights.clear();
  centre = eye;
  ringed_count = 0;
  add_width = (range_a > 0.0f ? range_a : range_b) / 10.0f;
  lookup_width = range_b / 10.0f;
}

void LightRings::add(const LightRecord& light, const glm::vec3& position, float radius) {
  lights.push_back({light, position, radius});
  const float d = glm::distance(centre, position);
  bool ringed = false;
  for (int i = 0; i < light_ring_count; ++i) {
    // With a width of 10 and a radius of 5, a light at distance 32 enters i = 1, 2 and 3, whose
    // centres 20, 30 and 40 lie within 15 of it.
    if (std::fabs(float(i + 1) * add_width - d) > add_width + radius) continue;
    std::vector<LightRecord>& ring = ring_lights[i];
    std::vector<float>& distances = ring_distances[i];
    if (ring.size() < lights_per_ring) {
      ring.push_back(light);
      distances.push_back(d);
      ringed = true;
      continue;
    }
    // A full ring gives up its farthest light, and only to a strictly nearer one.
    size_t farthest = 0;
    for (size_t k = 1; k < distances.size(); ++k)
      if (distances[k] > distances[farthest]) farthest = k;
    if (d < distances[farthest]) {
      ring[farthest] = light;
      distances[farthest] = d;
      ringed = true;
    }
  }
  if (ringed) ++ringed_count;
}

int LightRings::ring_index(const glm::vec3& position, float radius) const {
  // The negated comparisons here and below also catch NaN, and a zero width never reaches the
  // division.
  if (ring_lights[0].empty() || !(lookup_width > 0.0f)) return 0;
  const float e = glm::distance(centre, position) - radius;
  if (!(e > 0.0f)) return 0;
  const float ring = std::floor(e / lookup_width);
  // Compared as a float first: a huge or non-finite distance must not overflow the conversion.
  if (!(ring < float(light_ring_count - 1))) return light_ring_count - 1;
  return static_cast<int>(ring);
}

glm::vec3 light_direction(float azimuth_degrees, float elevation_degrees) {
  const float azimuth = azimuth_degrees * 0.017453292f;
  const float elevation = elevation_degrees * 0.017453292f;
  // Zero angles give (0, 0, -1); an elevation of 90 degrees points straight down.
  return {std::sin(azimuth) * std::cos(elevation), -std::sin(elevation),
          -std::cos(azimuth) * std::cos(elevation)};
}

}  // namespace tarvelo::renderer
