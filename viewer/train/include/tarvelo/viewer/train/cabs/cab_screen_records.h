#pragma once
// A cab's screen drawings as its screens compose them, in the cab's frame, and as the drawing
// hands them on in the world: each screen's corners, and batches of textured triangles that share
// a texture and lighting.

#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"

namespace tarvelo::viewer {

struct CabScreenQuad {
  glm::vec3 topleft{0.0f};
  glm::vec3 topright{0.0f};
  glm::vec3 bottomright{0.0f};
};
static_assert(sizeof(CabScreenQuad) == 36);

// The vertex layout of the renderer's screen pass.
struct CabScreenVertex {
  glm::vec3 position{0.0f};
  float u = 0;
  float v = 0;
  std::uint32_t colour = 0xFFFFFFFF;  // ABGR
  float screen_x = 0;                 // the screen fractions the position was made from
  float screen_y = 0;
};
static_assert(sizeof(CabScreenVertex) == 32);

struct CabScreenBatch {
  core::VirtualPath texture;
  bool lit = false;
  std::vector<CabScreenVertex> vertices;
  std::int32_t quad = 0;  // index of its screen's CabScreenQuad
};

}  // namespace tarvelo::viewer
