#pragma once
// Which sky layers and satellites of a route's environment one drawing call draws, in order, and
// the uniform block each is drawn with.

#include "tarvelo/renderer/sky/sky_environment.h"

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

// The shader's per-draw block, 128 bytes.
struct SkyDrawBlock {
  glm::mat4 mvp{1.0f};
  glm::vec4 shift{0.0f};    // layers: scroll u, scroll v, alpha, 1
  glm::vec4 colour{0.0f};   // satellites
  glm::vec4 azimuth{0.0f};  // satellites: azimuth, elevation (radians)
  float half_size = 0.0f;
  int32_t named_shader = 0;
  int32_t draw_flags = 0;  // bit 0 the first satellite in the content mode, bit 1 the native-sky mode
  float padding = 0.0f;
};
static_assert(sizeof(SkyDrawBlock) == 128);

inline constexpr int32_t sky_flag_sun = 1;
inline constexpr int32_t sky_flag_native = 2;

struct SkyItemInfo {
  bool drawable = false;  // has its texture (and, for a layer, its mesh)
  uint32_t named_shader = 0;
};

struct SkyDrawRecord {
  bool satellite = false;
  uint32_t index = 0;  // into the layers or the satellites
  bool blended = false;
  SkyDrawBlock block;
};

// The content mode draws the layers with the satellites after the first `behind` + 1 of them
// (after the last layer when there are fewer); the native-sky mode draws the satellites after the
// first one alone.
std::vector<SkyDrawRecord> collect_sky_draws(const std::vector<SkyItemInfo>& layers,
                                             const std::vector<SkyItemInfo>& satellites, int32_t behind,
                                             const SkyEnvironment& state, const glm::mat4& view_projection,
                                             bool native);

}  // namespace tarvelo::renderer
