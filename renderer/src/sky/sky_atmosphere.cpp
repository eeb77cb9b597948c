/*
 * Computes on the CPU the sunlight scattered once in a spherical atmosphere, and turns such
 * radiance into display colours. atmosphere_radiance marches the view ray and, at each sample,
 * asks transmittance_from how much sunlight arrives there; both take their coefficients from
 * densities and extinction. Points are relative to the planet's centre, with y up through the eye,
 * lengths are in metres and directions must be unit vectors. table_direction and table_uv are
 * inverse mappings between directions and table coordinates.
 */
#include "tarvelo/renderer/sky/sky_atmosphere.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tarvelo::renderer {

namespace {

constexpr double pi = std::numbers::pi;
constexpr glm::dvec3 rayleigh{5.802e-6, 13.558e-6, 33.1e-6};
constexpr double mie_scattering = 3.996e-6;
constexpr double mie_extinction = 4.40e-6;
constexpr glm::dvec3 ozone{0.650e-6, 1.881e-6, 0.085e-6};
constexpr double farthest_path = 300000.0;

struct Densities {
  double air, aerosols, ozone;
};

// Air and aerosols thin out exponentially, while ozone is a tent around 25 km that reaches zero at
// 10 and 40 km: at 17.5 km it is 0.5. Heights below ground count as zero.
Densities densities(double height) {
  const double h = std::max(height, 0.0);
  return {std::exp(-h / 8000.0), std::exp(-h / 1200.0), std::max(0.0, 1.0 - std::abs(h - 25000.0) / 15000.0)};
}

glm::dvec3 extinction(const Densities& d) {
  return rayleigh * d.air + mie_extinction * d.aerosols + ozone * d.ozone;
}

// Distances along a unit ray to the sphere about the centre, (-1, -1) when it misses.
glm::dvec2 ray_sphere(const glm::dvec3& origin, const glm::dvec3& ray, double radius) {
  // With a unit ray the quadratic's leading factor is 1 and b is half the usual one. From inside
  // the sphere the first distance is negative and the second is the exit, which is why callers
  // test x for a hit ahead and y for the way out.
  const double b = glm::dot(origin, ray);
  const double c = glm::dot(origin, origin) - radius * radius;
  const double disc = b * b - c;
  if (disc < 0.0) return {-1.0, -1.0};
  const double root = std::sqrt(disc);
  return {-b - root, -b + root};
}

glm::dvec3 exp3(const glm::dvec3& v) { return {std::exp(v.x), std::exp(v.y), std::exp(v.z)}; }

}  // namespace

glm::dvec3 transmittance_from(const glm::dvec3& point, const glm::dvec3& sun) {
  // A sun behind the planet gives no light at all, so the march is skipped.
  if (ray_sphere(point, sun, planet_radius).x > 0.0) return glm::dvec3(0.0);
  const double length = ray_sphere(point, sun, atmosphere_top).y;
  if (!(length > 0.0)) return glm::dvec3(1.0);
  // Eight equal steps, each sampled at its middle, sum the optical depth.
  const double step = length / 8.0;
  glm::dvec3 depth(0.0);
  for (int i = 0; i < 8; ++i) {
    const glm::dvec3 p = point + sun * (step * (i + 0.5));
    depth += extinction(densities(glm::length(p) - planet_radius)) * step;
  }
  return exp3(-depth);
}

glm::dvec3 transmittance_at_height(double height, const glm::dvec3& sun) {
  return transmittance_from({0.0, planet_radius + height, 0.0}, sun);
}

glm::dvec3 atmosphere_radiance(const glm::dvec3& view, const glm::dvec3& sun, double eye_height) {
  // Keeping the eye at least a metre above the ground makes a positive first distance to the
  // planet mean that the view hits it.
  const glm::dvec3 eye{0.0, planet_radius + std::max(eye_height, 1.0), 0.0};
  double end = ray_sphere(eye, view, atmosphere_top).y;
  const glm::dvec2 ground = ray_sphere(eye, view, planet_radius);
  if (ground.x > 0.0) end = ground.x;
  end = std::min(end, farthest_path);
  if (!(end > 0.0)) return glm::dvec3(0.0);
  const double mu = glm::dot(view, sun);
  const double air_phase = 3.0 / (16.0 * pi) * (1.0 + mu * mu);
  constexpr double g = 0.8;
  // The aerosols scatter mostly forward, which gives the glow round the sun.
  const double aerosol_phase = 3.0 / (8.0 * pi) * (1.0 - g * g) * (1.0 + mu * mu) /
                               ((2.0 + g * g) * std::pow(1.0 + g * g - 2.0 * g * mu, 1.5));
  glm::dvec3 light(0.0), through(1.0);
  for (int k = 0; k < 16; ++k) {
    // Segment bounds grow with the square of k, putting the finest steps near the eye: the first
    // is 1/256 of the path and the last 31/256.
    const double s0 = k / 16.0, s1 = (k + 1) / 16.0;
    const double t = end * 0.5 * (s0 * s0 + s1 * s1);
    const double length = end * (s1 * s1 - s0 * s0);
    const glm::dvec3 p = eye + view * t;
    const Densities d = densities(glm::length(p) - planet_radius);
    const glm::dvec3 ext = extinction(d);
    const glm::dvec3 scattering =
        rayleigh * d.air * air_phase + glm::dvec3(mie_scattering * d.aerosols * aerosol_phase);
    const glm::dvec3 segment = exp3(-ext * length);
    // Integrates the segment exactly for constant scattering and extinction, so long segments do
    // not overshoot. The floor on ext avoids dividing by zero where the air is almost gone.
    light += through * transmittance_from(p, sun) * scattering * (1.0 - segment) /
             glm::max(ext, glm::dvec3(1e-12));
    through *= segment;
  }
  return light * radiance_scale;
}

// Elevation goes with the square of the distance from the middle row, which gives the horizon the
// most rows: v = 0.5 is the horizon, 0.25 is 22.5 degrees up and 0 the zenith. u = 0.5 looks along
// +z.
glm::vec3 table_direction(glm::vec2 uv) {
  const float azimuth = (uv.x - 0.5f) * 2.0f * std::numbers::pi_v<float>;
  const float s = 1.0f - 2.0f * uv.y;
  const float elevation = (s < 0 ? -1.0f : s > 0 ? 1.0f : 0.0f) * s * s * std::numbers::pi_v<float> / 2.0f;
  return {std::cos(elevation) * std::sin(azimuth), std::sin(elevation),
          std::cos(elevation) * std::cos(azimuth)};
}

glm::vec2 table_uv(const glm::vec3& d) {
  const float azimuth = std::atan2(d.x, d.z);
  // Rounding can push a unit vector's y just past 1, where asin would return NaN.
  const float elevation = std::asin(std::clamp(d.y, -1.0f, 1.0f));
  const float s = (elevation < 0   ? -1.0f
                   : elevation > 0 ? 1.0f
                                   : 0.0f) *
                  std::sqrt(std::abs(elevation) / (std::numbers::pi_v<float> / 2.0f));
  return {azimuth / (2.0f * std::numbers::pi_v<float>)+0.5f, 0.5f - 0.5f * s};
}

glm::vec3 display_colour(const glm::dvec3& colour, bool hdr) {
  glm::vec3 out;
  for (int i = 0; i < 3; ++i) {
    double c = std::max(colour[i], 0.0);
    // Without HDR, values above 0.6 bend smoothly towards 1 instead of clipping: 1.0 becomes about
    // 0.85 before the gamma curve.
    if (!hdr && c > 0.6) c = 0.6 + 0.4 * (1.0 - std::exp(-(c - 0.6) / 0.4));
    out[i] = float(std::pow(c, 1.0 / 2.2));
  }
  return out;
}

}  // namespace tarvelo::renderer
