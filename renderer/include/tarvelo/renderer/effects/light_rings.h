#pragma once
// The small lights around the eye, sorted into ten concentric rings of at most nine lights each;
// every drawn object evaluates only the lights of the ring its distance picks.

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

inline constexpr int light_ring_count = 10;
inline constexpr int lights_per_ring = 9;

// One placed light, copied field by field into the shader's light record.
struct LightRecord {
  glm::vec4 diffuse{0.0f};
  glm::mat4 translation{1.0f};  // world to light space
  glm::vec3 direction{0.0f};
  glm::vec4 size{0.0f};  // z: unit of the attenuation distances
  float kind = 0.0f;     // bits 0-4: 1 spot, 2 sphere, 3 orthogonal, 4 cone; +32: no Lambert term
  float spot_exponent = 0.0f;
  glm::vec4 attenuation{0.0f};  // x: mode (1 quadratic, 2 linear), y: fade start, z: fade length
  uint32_t array_count = 0;
  glm::vec4 array_step{0.0f};  // xyz: step in light space, w: its length
  uint32_t owner = 0;          // the shape the lamp belongs to; 0: none
};

struct RingedLight {
  LightRecord light;
  glm::vec3 position{0.0f};
  float radius = 0.0f;
};

struct LightRings {
  std::array<std::vector<LightRecord>, light_ring_count> ring_lights;
  std::array<std::vector<float>, light_ring_count> ring_distances;  // index-aligned with ring_lights
  std::vector<RingedLight> lights;  // every light added since the last reset, in order
  glm::vec3 centre{0.0f};
  float add_width = 0.0f;
  float lookup_width = 0.0f;
  uint64_t ringed_count = 0;  // added lights that entered at least one ring

  // Empties everything (keeping the storage) and sets the centre and ring widths.
  void reset(const glm::vec3& eye, float range_a, float range_b);
  void add(const LightRecord& light, const glm::vec3& position, float radius);
  // The ring (0 to 9) for an object of that bounding sphere. Only reads.
  int ring_index(const glm::vec3& position, float radius) const;
};

// The direction of a light at that azimuth and elevation (degrees).
glm::vec3 light_direction(float azimuth_degrees, float elevation_degrees);

}  // namespace tarvelo::renderer
