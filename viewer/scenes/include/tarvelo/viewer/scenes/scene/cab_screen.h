#pragma once
// The viewed cab's screens as the train view composes them and the scene's screen pass draws
// them: batches of triangles that share a texture and blending, each on one content area.

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/renderer/overlays/cab_screens.h"

namespace tarvelo::viewer {

// Grows a vertex list without writing its new vertices first: a label sizes its list once and
// writes each glyph's vertices straight into it. The vertex is an implicit-lifetime aggregate, so
// the storage holds vertices once it is allocated.
template <class T>
struct UnwrittenAllocator : std::allocator<T> {
  static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);
  template <class U>
  struct rebind {
    using other = UnwrittenAllocator<U>;
  };
  UnwrittenAllocator() = default;
  template <class U>
  UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    std::construct_at(p, std::forward<Args>(args)...);
  }
};

using ScreenVertices = std::vector<renderer::ScreenVertex, UnwrittenAllocator<renderer::ScreenVertex>>;

// A screen as the train view lists it.
struct CabScreen {
  core::VirtualPath texture;
  bool blended = false;
  ScreenVertices vertices;
  std::uint32_t area = 0;  // index into the frame's CabScreenArea list
};

// A content area: its top left corner, its top right corner (the end of the edge across) and
// its bottom right corner (the end of the edge down from there); the renderer's ScreenSurface.
using CabScreenArea = std::array<glm::vec3, 3>;

}  // namespace tarvelo::viewer
