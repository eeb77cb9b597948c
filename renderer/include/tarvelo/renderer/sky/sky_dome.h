#pragma once
// The dome of one sky layer of a route's environment: a cap at the top height and bands down the
// layer's edge steps, in metres around the eye.

#include <tarvelo/formats/world/environment_file.h>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

namespace tarvelo::renderer {

struct SkyVertex {
  glm::vec3 position{0.0f};
  glm::vec2 uv{0.0f};
};
static_assert(sizeof(SkyVertex) == 20);

struct SkyDome {
  std::vector<SkyVertex> vertices;
  std::vector<uint32_t> indices;
};

// Empty unless the layer has more than two top faces, a top radius and height, and an edge step.
SkyDome build_sky_dome(const formats::SkyLayer& layer);

}  // namespace tarvelo::renderer
