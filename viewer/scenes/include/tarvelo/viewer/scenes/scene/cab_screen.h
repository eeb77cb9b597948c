#pragma once
// The viewed cab's screens as the train view composes them and the scene's screen pass draws
// them: batches of triangles that share a texture and blending, each on one content area.

#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/renderer/overlays/cab_screens.h"

namespace tarvelo::viewer {

// A screen as the train view lists it.
struct CabScreen {
  core::VirtualPath texture;
  bool blended = false;
  std::vector<renderer::ScreenVertex> vertices;
  std::uint32_t area = 0;  // index into the frame's CabScreenArea list
};

// A content area: its top left corner, its top right corner (the end of the edge across) and
// its bottom right corner (the end of the edge down from there); the renderer's ScreenSurface.
using CabScreenArea = std::array<glm::vec3, 3>;

}  // namespace tarvelo::viewer
