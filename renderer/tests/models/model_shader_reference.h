#pragma once
// The model shaders' helper functions evaluated on the CPU straight from their description, to
// hold the GPU's answers against.

#include "tarvelo/renderer/effects/frame_lighting.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace tarvelo::renderer::reference {

float coverage_alpha(float alpha, float cutoff, float width, float mip);
float light_factor(const LightRecord& light, const glm::vec3& world, const glm::vec3& normal);
float interior_factor(const LightRecord& light, const glm::vec3& world, const glm::vec3& normal);
float physical_light(const LightRecord& light, const glm::vec3& world, const glm::vec3& normal);
bool portal_keeps(int code, const FrameLighting& lighting, const glm::vec3& eye, const glm::vec3& world);
// The fog ring as the shaders read it: the sun's way only while the ring is on.
glm::vec3 fog_ring_colour(const FrameLighting& lighting, const glm::vec3& eye, const glm::vec3& world,
                          const glm::vec3& fallback);
glm::vec4 fog_for(const FrameLighting& lighting, const glm::vec3& eye, float depth, const glm::vec3& world);

}  // namespace tarvelo::renderer::reference
