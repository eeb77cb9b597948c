#pragma once
// A camera, an environment and lamps for the scene-effects tests, and reading GPU buffers and
// depth arrays back.

#include "gpu_errors.h"
#include "offscreen_target.h"

#include "tarvelo/renderer/effects/scene_effects.h"
#include "tarvelo/renderer/effects/scene_environment.h"
#include "tarvelo/renderer/sky/sky_frame_state.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace tarvelo::renderer::testing {

inline EffectsCamera effects_camera(glm::vec3 eye = {0, 2, 0}, glm::vec3 look = {0, 0, -1},
                                    uint32_t width = 64, uint32_t height = 36) {
  EffectsCamera c;
  c.eye = eye;
  c.view = glm::lookAtRH(eye, eye + look, glm::vec3(0, 1, 0));
  c.fov = glm::radians(60.0f);
  c.aspect = float(width) / float(height);
  c.near = 0.5f;
  c.far = 2000;
  c.projection = glm::perspectiveRH_ZO(c.fov, c.aspect, c.far, c.near);  // reversed depth
  c.width = width;
  c.height = height;
  return c;
}

// A high white sun, hazy air and no fog.
inline viewer::SceneEnvironment sunny_environment() {
  viewer::SceneEnvironment e;
  e.sun_colour = {1, 1, 1, 1};
  e.light_direction = {-0.3f, -1.0f, -0.2f};
  e.haze_colour = {0.6f, 0.7f, 0.8f};
  e.fog_colour = {0.5f, 0.55f, 0.6f, 0.8f};
  return e;
}

// A sphere lamp at the position with the reach given, its unit of distance (fade start 0, fade
// length one unit).
inline LightRecord sphere_lamp(glm::vec3 position, float reach, float brightness = 1, uint32_t owner = 0) {
  LightRecord l;
  l.diffuse = {brightness, brightness, brightness, 1};
  l.translation = glm::translate(glm::mat4(1.0f), -position);
  l.size = {reach, reach, reach, 0};
  l.kind = 2;
  l.attenuation = {2, 0, 1, 0};
  l.owner = owner;
  return l;
}

// A spotlight at the position shining down, a cone of half-width 1 a metre.
inline LightRecord spot_lamp(glm::vec3 position, float reach, float brightness = 1, uint32_t owner = 0) {
  LightRecord l;
  l.diffuse = {brightness, brightness, brightness, 1};
  // Light space: z down from the lamp.
  l.translation = glm::lookAtRH(position, position + glm::vec3(0, -1, 0), glm::vec3(0, 0, 1));
  l.translation = glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * l.translation;
  l.direction = {0, -1, 0};
  l.size = {1, 1, 1, 0};
  l.kind = 1;
  l.attenuation = {2, 0, reach, 0};
  l.owner = owner;
  return l;
}

std::vector<uint8_t> read_buffer(const GpuDevice& gpu, WGPUBuffer buffer, uint64_t size);
// Every layer of a Depth32Float array, layer after layer, rows packed.
std::vector<float> read_depth_layers(const GpuDevice& gpu, WGPUTexture texture,
                                     WGPUTextureAspect aspect = WGPUTextureAspect_DepthOnly);

template <typename T>
T field(const std::array<uint8_t, effects_block_bytes>& block, size_t offset) {
  T value;
  std::memcpy(&value, block.data() + offset, sizeof(T));
  return value;
}

}  // namespace tarvelo::renderer::testing
