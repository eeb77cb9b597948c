#pragma once
// The CPU copy of the Effects uniform block, byte for byte as the shaders read it.

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <cstddef>
#include <cstdint>

namespace tarvelo::renderer {

struct EffectsBlock {
  std::array<glm::mat4, 4> cascades{};
  glm::vec4 splits{0.0f};
  glm::vec4 shadow{0.0f};   // cascades in use, strength, softness, map size
  glm::vec4 eye{0.0f};      // w: near
  glm::vec4 forward{0.0f};  // w: far
  glm::uvec4 clusters{0u};
  glm::vec4 cluster_params{0.0f};
  glm::vec4 screen{0.0f};
  glm::uvec4 flags{0u};  // clustered lamps, occlusion, aerial, lamps in the buffer
  glm::vec4 sun{0.0f};
  glm::vec4 aerial{0.0f};
  glm::vec4 haze{0.0f};
  glm::vec4 sun_colour{0.0f};
  glm::vec4 texel{0.0f};
  glm::mat4 view{1.0f};
  glm::mat4 inv_projection{1.0f};
  glm::vec4 ao{0.0f};
  glm::vec4 horizon{0.0f};
  glm::mat4 focus{1.0f};
  glm::vec4 focus_params{0.0f};
  glm::vec4 lamps{0.0f};
  std::array<glm::mat4, 8> lamp_shadows{};
  std::array<glm::uvec4, 2> lamp_shadow_ids{};
  std::array<glm::vec4, 2> lamp_shadow_texel{};
  glm::vec4 lamp_shadow_params{0.0f};
  std::array<glm::vec4, 8> lamp_shadow_keys{};
  glm::vec4 lamp_focus{0.0f};
  glm::vec4 fog_sun{0.0f};
  std::array<glm::vec4, 12> fog_ring{};
  glm::vec4 cloud_area{0.0f};
  glm::vec4 cloud_sun{0.0f};
  glm::vec4 cloud_edge{0.0f, 1.0f, 0.0f, 0.0f};
};

static_assert(sizeof(EffectsBlock) == 1712);
static_assert(offsetof(EffectsBlock, splits) == 256);
static_assert(offsetof(EffectsBlock, flags) == 368);
static_assert(offsetof(EffectsBlock, view) == 464);
static_assert(offsetof(EffectsBlock, focus) == 624);
static_assert(offsetof(EffectsBlock, lamp_shadows) == 720);
static_assert(offsetof(EffectsBlock, lamp_shadow_ids) == 1232);
static_assert(offsetof(EffectsBlock, lamp_shadow_keys) == 1312);
static_assert(offsetof(EffectsBlock, fog_ring) == 1472);
static_assert(offsetof(EffectsBlock, cloud_edge) == 1696);

// The model shader's Light record, 192 bytes, as the lamp buffer holds it.
struct LampRecord {
  glm::vec4 diffuse{0.0f};
  glm::vec4 ambient{0.0f};
  glm::vec4 position{0.0f};
  glm::vec4 direction{0.0f};
  glm::vec4 size{0.0f};
  glm::mat4 translation{1.0f};
  glm::vec4 kind{0.0f};
  glm::vec4 attenuation{0.0f};
  glm::vec4 array_step{0.0f};
};
static_assert(sizeof(LampRecord) == 192);
static_assert(offsetof(LampRecord, translation) == 80);
static_assert(offsetof(LampRecord, array_step) == 176);

}  // namespace tarvelo::renderer
