#pragma once
// The sky's atmosphere on the CPU, in double precision: single scattering by air, aerosols and
// ozone over a spherical planet, the same model the sky shader draws its table with.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>

namespace tarvelo::renderer {

inline constexpr double planet_radius = 6360000.0;
inline constexpr double atmosphere_top = 6460000.0;
inline constexpr double radiance_scale = 20.0;
inline constexpr uint32_t sky_table_width = 256;
inline constexpr uint32_t sky_table_height = 128;

// Light let through towards the sun from a planet-centred point; 0 where the planet is in the way.
glm::dvec3 transmittance_from(const glm::dvec3& point, const glm::dvec3& sun);
glm::dvec3 transmittance_at_height(double height, const glm::dvec3& sun);
// Light scattered towards an eye at the height (at least 1 m) along a unit view, times the
// radiance scale.
glm::dvec3 atmosphere_radiance(const glm::dvec3& view, const glm::dvec3& sun, double eye_height);

// The atmosphere table's texture coordinates and directions: the first row is the zenith, the
// middle row the horizon, rows crowded near it.
glm::vec3 table_direction(glm::vec2 uv);
glm::vec2 table_uv(const glm::vec3& direction);

// As the sky shader writes its colours: the shoulder above 0.6 unless the frame is HDR, then
// the 2.2 display gamma.
glm::vec3 display_colour(const glm::dvec3& colour, bool hdr);

}  // namespace tarvelo::renderer
