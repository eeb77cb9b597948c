/*
 * Extracts six inward-facing, normalised clip planes from a matrix and tests bounding spheres
 * against them, so both halves must agree on plane sign and scale.
 */
#include "tarvelo/renderer/models/frustum.h"

#include <cmath>

namespace tarvelo::renderer {

FrustumPlanes frustum_planes(const glm::mat4& m) {
  auto row = [&](int i) { return glm::vec4(m[0][i], m[1][i], m[2][i], m[3][i]); };
  const glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
  // The near plane is r2 alone because clip depth runs from 0 to 1 here, not from -1 to 1.
  FrustumPlanes planes{r3 + r0, r3 - r0, r3 + r1, r3 - r1, r2, r3 - r2};
  for (glm::vec4& p : planes) {
    const float length = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (length > 0) p /= length;
  }
  return planes;
}

bool sphere_in_frustum(const FrustumPlanes& planes, const glm::vec3& c, float radius) {
  for (const glm::vec4& p : planes) {
    const float distance = (p.y * c.y + p.x * c.x) + p.z * c.z + p.w;
    if (-radius > distance) return false;
  }
  return true;
}

}  // namespace tarvelo::renderer
