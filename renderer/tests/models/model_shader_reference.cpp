/*
 * Recomputes on the CPU, point by point, how strongly a light falls on a surface, whether a portal
 * lets the point show, and its fog and alpha coverage. The light functions carry the world point
 * into the light's own space, reduce it to a distance d measured against the shape chosen by the
 * low five bits of kind, and turn d into a strength. light_factor and interior_factor share shaped
 * and finish, while physical_light has its own falloff. No state is kept between calls.
 */
#include "model_shader_reference.h"

#include <glm/geometric.hpp>
#include <glm/mat4x4.hpp>

#include <algorithm>
#include <cmath>

namespace tarvelo::renderer::reference {

namespace {

// Both attenuation terms are fractions of size.z, so with size.z 10, y 0.5 and z 0.3 the light
// ends at 8; finish starts its fade at 5.
float reach_of(const LightRecord& l) { return l.size.z * (l.attenuation.y + l.attenuation.z); }

glm::vec3 to_light(const LightRecord& l, const glm::vec3& world) {
  return glm::vec3(l.translation * glm::vec4(world, 1));
}

float sphere_d(const LightRecord& l, const glm::vec3& p) {
  const float x = p.x * l.size.z / l.size.x, y = p.y * l.size.z / l.size.y;
  return std::sqrt(x * x + y * y + p.z * p.z) / l.size.z;
}

// Step 3: the spot exponent.
float shaped(float d, float exponent) {
  // An exponent of 64 gives e = 0.5: d below 0.5 becomes 0 and 0.75 becomes 0.5. Zero is a hard
  // edge, kept apart to avoid dividing by e, and 128 or more leaves d unchanged.
  const float e = exponent / 128;
  if (e < 1) {
    if (e != 0) return d < 1 - e ? 0 : (d - 1 + e) / std::fabs(e);
    if (d < 1) return 0;
  }
  return d;
}

// Steps 5 and 6: fade with depth, the Lambert term.
float finish(const LightRecord& l, float factor, float z, const glm::vec3& normal) {
  const glm::vec4& a = l.attenuation;
  if (z > l.size.z * a.y) {
    const float depth = z / l.size.z - a.y;
    if (int(a.x) == 2) factor *= 1 - depth / a.z;
    if (int(a.x) == 1) factor *= 1 - depth * depth / (a.z * a.z);
  }
  if (factor > 0 && (int(l.kind) & 32) == 0)
    factor *= std::clamp(-glm::dot(normal, l.direction) * 2 + 0.3f, 0.0f, 1.0f);
  return factor;
}

}  // namespace

float coverage_alpha(float alpha, float cutoff, float width, float mip) {
  // Each mip level adds a quarter to alpha, so 0.4 at mip 1 counts as 0.5 and lands exactly on a
  // cutoff of 0.5, which gives a coverage of 0.5.
  const float kept = alpha * (1 + std::max(mip, 0.0f) * 0.25f);
  return std::clamp((kept - cutoff) / std::max(width, 0.0001f) + 0.5f, 0.0f, 1.0f);
}

float light_factor(const LightRecord& l, const glm::vec3& world, const glm::vec3& normal) {
  glm::vec3 p = to_light(l, world);
  const int kind = int(l.kind) & 31;
  const float reach = reach_of(l);
  const float count = l.array_count < 2 ? 0.0f : float(l.array_count);
  if (count >= 2) {
    const float along = (p.x * l.array_step.x + p.y * l.array_step.y + p.z * l.array_step.z) / l.array_step.w;
    float closest = std::round(along);
    // One step past either end still belongs to the end copy. With a count of 4, indices -1 to 4
    // pass and are clamped to 0 to 3.
    if (closest <= -2 || closest > count) return -1;
    closest = std::clamp(closest, 0.0f, count - 1);
    p -= glm::vec3(l.array_step) * closest;
  }
  const glm::vec4& s = l.size;
  const bool ahead = p.z > 0 && p.z <= reach;
  float d = 0;
  switch (kind) {
    case 0:
      return -1;
    case 1:
      if (!ahead) return -1;
      // The cone starts with radius s.w and widens by s.y per unit of depth: with 1 and 0.5, a
      // radius of 3 at depth 4 is exactly d = 1.
      d = (std::sqrt(p.x * p.x + p.y * p.y) - s.w) / (p.z * s.y);
      break;
    case 4:
      if (!ahead) return -1;
      d = std::sqrt((p.x / s.x) * (p.x / s.x) + (p.y / s.y) * (p.y / s.y)) / p.z;
      break;
    case 2:
      if (std::fabs(p.z) > reach) return -1;
      d = sphere_d(l, p);
      break;
    case 3:
      if (!ahead) return -1;
      d = std::max(std::fabs(p.x) / s.x, std::fabs(p.y) / s.y);
      break;
    default:
      break;
  }
  d = shaped(d, l.spot_exponent);
  if (d > 1) return -1;
  return finish(l, std::clamp(1 - d, 0.0f, 1.0f), p.z, normal);
}

float interior_factor(const LightRecord& l, const glm::vec3& world, const glm::vec3& normal) {
  const glm::vec3 p = to_light(l, world);
  const glm::vec4& s = l.size;
  const bool ahead = p.z > 0 && p.z <= s.z;
  float d = 0;
  switch (int(l.kind) & 31) {
    case 4:
      if (!ahead) return -1;
      d = std::sqrt(p.x * p.x / s.x + p.y * p.y / s.y) / p.z;
      break;
    case 2:
      if (std::fabs(p.z) > s.z) return -1;
      d = sphere_d(l, p);
      break;
    case 3:
      if (!ahead) return -1;
      d = std::max({std::fabs(p.x) / s.x, std::fabs(p.y) / s.y, std::fabs(p.z) / s.z});
      break;
    default:
      return -1;
  }
  // Unlike in light_factor, d above 1 does not return early: a point outside the outline but
  // within the depth range yields 0, and -1 is left for a wrong range or kind.
  d = shaped(d, l.spot_exponent);
  return finish(l, std::clamp(1 - d, 0.0f, 1.0f), p.z, normal);
}

float physical_light(const LightRecord& l, const glm::vec3& world, const glm::vec3& normal) {
  const glm::vec3 p = to_light(l, world);
  const int kind = int(l.kind) & 31;
  const float reach = reach_of(l);
  const float distance = glm::length(p);
  if (reach <= 0 || distance >= reach || distance <= 0) return 0;
  const glm::vec4& s = l.size;
  float d = 0;
  if (kind == 1) {
    if (!(p.z > 0)) return 0;
    d = std::max(std::sqrt(p.x * p.x + p.y * p.y) - s.w, 0.0f) / (p.z * s.y);
  } else if (kind == 4) {
    if (!(p.z > 0)) return 0;
    d = std::sqrt((p.x / s.x) * (p.x / s.x) + (p.y / s.y) * (p.y / s.y)) / p.z;
  } else if (kind == 2) {
    d = sphere_d(l, p);
  } else if (kind == 3) {
    if (!(p.z > 0)) return 0;
    d = std::max(std::fabs(p.x) / s.x, std::fabs(p.y) / s.y);
  } else {
    return 0;
  }
  // The cap of 0.9 keeps 1 - inner above zero when the exponent is 0, since the next line divides
  // by it.
  const float inner = std::clamp(1 - std::clamp(l.spot_exponent / 128, 0.0f, 1.0f), 0.0f, 0.9f);
  const float t = std::clamp((d - inner) / (1 - inner), 0.0f, 1.0f);
  const float edge = 1 - t * t * (3 - 2 * t);
  if (edge <= 0) return 0;
  float falloff = 1;
  glm::vec3 direction(0, 0, -1);
  if (kind != 3) {
    const float reference = std::max(s.z * l.attenuation.y, 0.01f);
    falloff = std::min(reference * reference / (distance * distance), 8.0f);
    direction = -p / distance;
  }
  // Brings the strength smoothly to zero at reach, so the early return there leaves no step.
  const float window = std::clamp(1 - std::pow(distance / reach, 4.0f), 0.0f, 1.0f);
  float lambert = 1;
  if ((int(l.kind) & 32) == 0)
    lambert =
        std::max(glm::dot(glm::normalize(glm::vec3(l.translation * glm::vec4(normal, 0))), direction), 0.0f);
  return edge * falloff * window * window * lambert;
}

bool portal_keeps(int code, const FrameLighting& lighting, const glm::vec3& eye, const glm::vec3& world) {
  if (code == 0) return true;
  // Codes 1, 9 and -1 pick portal 0; those further from zero in each group, such as 2, 10 and -2,
  // pick portal 1.
  const int k = code >= 9   ? std::min(code - 9, 1)
                : code >= 1 ? std::min(code - 1, 1)
                            : std::min(-code - 1, 1);
  if (size_t(k) >= lighting.portals.size()) return code < 0;  // an absent portal is all zero
  const ModelPortal& p = lighting.portals[size_t(k)];
  auto through = [&] {
    const glm::vec3 n = glm::cross(p.across, p.up);
    const glm::vec3 along = world - eye;
    const float towards = glm::dot(n, along);
    if (std::fabs(towards) < 1e-6f) return false;
    const float t = glm::dot(n, p.centre - eye) / towards;
    if (!(t > 0 && t < 1)) return false;
    const glm::vec3 at = eye + along * t - p.centre;
    return std::fabs(glm::dot(at, p.across)) <= p.across_half && std::fabs(glm::dot(at, p.up)) <= p.up_half;
  };
  const float depth = glm::dot(world - p.centre, glm::normalize(glm::cross(p.across, p.up)));
  const glm::vec3 at = world - p.centre;
  const bool in_door = std::fabs(glm::dot(at, p.across)) <= p.opening_half_across &&
                       std::fabs(glm::dot(at, p.up)) <= p.opening_half_up;
  if (code <= 8 && code >= 1) return through();
  // Keeps only what is seen through the portal between the two cuts, minus the doorway in front of
  // near_door and anything higher than the opening.
  if (code >= 9)
    return through() && p.near_cut <= depth && depth < p.far_cut && !(depth < p.near_door && in_door) &&
           glm::dot(at, p.up) <= p.opening_half_up;
  // Negative codes work the other way round: a point is dropped only if it is seen through the
  // portal and lies past far_cut, or past far_door within the doorway.
  return !(through() && (depth >= p.far_cut || (depth >= p.far_door && in_door)));
}

glm::vec3 fog_ring_colour(const FrameLighting& lighting, const glm::vec3& eye, const glm::vec3& world,
                          const glm::vec3& fallback) {
  const glm::vec2 way = lighting.fog_ring_on ? lighting.sun_way : glm::vec2(0);
  const glm::vec2 flat(world.x - eye.x, world.z - eye.z);
  const float size = glm::length(flat);
  if (glm::dot(way, way) < 0.5f || size < 1e-3f) return fallback;
  // The square root spaces the entries more closely near the sun. At 90 degrees s is about 7.78, a
  // blend of entries 7 and 8.
  const float s =
      std::sqrt(std::acos(std::clamp(glm::dot(flat / size, way), -1.0f, 1.0f)) / 3.14159265f) * 11;
  // Directly opposite the sun s is 11; capping i at 10 keeps i + 1 on the last entry used, with t
  // = 1.
  const float i = std::min(std::floor(s), 10.0f);
  const float t = std::clamp(s - i, 0.0f, 1.0f);
  const glm::vec3& a = lighting.fog_ring[size_t(i)];
  const glm::vec3& b = lighting.fog_ring[size_t(i) + 1];
  return a + (b - a) * t;
}

glm::vec4 fog_for(const FrameLighting& lighting, const glm::vec3& eye, float depth, const glm::vec3& world) {
  const float start = lighting.fog_start, end = lighting.fog_end;
  if (end <= 0) return glm::vec4(0);
  const glm::vec3 colour = fog_ring_colour(lighting, eye, world, glm::vec3(lighting.fog_colour));
  float amount = lighting.fog_colour.a;
  // The alpha is reached at end but is not the ceiling: with alpha 0.8, start 10 and end 20, depth
  // 15 gives 0.4, 20 gives 0.8 and 25 gives 1.
  if (end > start) amount = std::clamp(lighting.fog_colour.a * (depth - start) / (end - start), 0.0f, 1.0f);
  return {colour, amount};
}

}  // namespace tarvelo::renderer::reference
