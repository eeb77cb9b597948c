#pragma once
// One of the route's loaded world objects as the route scene hands it to the trains: what a
// derailed car can run into and what the engineer walks on.

#include <cstdint>

#include <glm/mat4x4.hpp>

#include "tarvelo/core/virtual_path.h"

namespace tarvelo::renderer {
struct LoadedObject;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

struct RouteWorldObject {
  core::VirtualPath shape;
  core::VirtualPath second;  // the shape's second file, empty when none
  float value = 0;
  std::uint8_t kind = 0;  // 0 Static, 3 CollideObject, others
  std::uint32_t flags = 0;
  glm::mat4 transform{1.0f};  // into the trains' local frame
};

// A loaded object of the route's streamer as the trains take it.
RouteWorldObject route_world_object(const renderer::LoadedObject& object);

}  // namespace tarvelo::viewer
