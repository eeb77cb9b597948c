#pragma once
// Rain and snow as particles in a box that travels with the camera: spawned up to the block's
// density, pushed by the wind layers, fallen, wrapped across the sides and restarted at the top.
// Pure stepping on the CPU; the sprites it builds go to the sprite renderer as they are.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "tarvelo/formats/world/environment_file.h"
#include "tarvelo/renderer/overlays/light_sprites.h"

namespace tarvelo::viewer {

// Each channel clamped to [0, 1], times 255, rounded; red in the lowest byte.
uint32_t pack_colour_rgba8(const glm::vec4& colour);

// More particles than this are never kept, whatever the environment file says.
inline constexpr float kMaxPrecipitationParticles = 16384.0f;

// The wanted particle count: density × min(intensity, 1), clamped to 0 … the cap (NaN → 0)
// before it is truncated.
uint32_t precipitation_count(float density, float intensity);

class PrecipitationParticles {
 public:
  PrecipitationParticles();

  // A new environment: the particles go; without a block (or texture 0) it stays idle.
  void configure(std::optional<formats::PrecipitationSettings> block, std::vector<formats::WindLayer> wind,
                 uint32_t texture);

  // The frame's step; returns the frame's sprites in particle order (empty while idle).
  std::vector<renderer::LightSprite> step(float dt, const glm::vec3& eye, const glm::vec3& side,
                                          float intensity, const glm::vec4& colour);

  const std::vector<glm::vec3>& particles() const { return particles_; }
  // For tests that place particles by hand.
  std::vector<glm::vec3>& particles_for_tests() { return particles_; }
  bool snow() const { return block_ && block_->snow; }
  bool has_block() const { return block_.has_value(); }
  uint32_t texture() const { return texture_; }

 private:
  float random_unit();

  std::optional<formats::PrecipitationSettings> block_;
  std::vector<formats::WindLayer> wind_;
  uint32_t texture_ = 0;
  std::vector<glm::vec3> particles_;
  uint32_t generator_ = 20261103;
};

}  // namespace tarvelo::viewer
