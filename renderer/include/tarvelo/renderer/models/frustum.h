#pragma once
// The six clipping planes of a view-projection and the test of a bounding sphere against them.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>

namespace tarvelo::renderer {

// Planes (a, b, c, d), normals into the frustum, each normalised when its normal is not zero: left,
// right, bottom, top, depth 0 and depth 1. With reversed depth plane 4 is the far plane.
using FrustumPlanes = std::array<glm::vec4, 6>;
FrustumPlanes frustum_planes(const glm::mat4& view_projection);

// False when the sphere lies wholly outside one plane; touching from outside keeps it, and a
// distance that is not a number never rejects.
bool sphere_in_frustum(const FrustumPlanes& planes, const glm::vec3& centre, float radius);

}  // namespace tarvelo::renderer
