#pragma once
// The inspector as the route scene holds it: made by the maker the program hands the scene; the
// panels' subsystem implements it.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "tarvelo/renderer/overlays/line_renderers.h"
#include "tarvelo/renderer/terrain/route_streamer.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::renderer {
class ModelLibrary;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

class SceneTrains;

// What the scene lends the inspector for one call; any part may be absent.
struct InspectorWorld {
  const std::vector<renderer::LoadedObject>* objects = nullptr;
  renderer::ModelLibrary* models = nullptr;
  const core::Vfs* content = nullptr;
  SceneTrains* trains = nullptr;
  std::filesystem::path content_root;
};

// The free camera at the eye, looking at the target.
struct InspectorCameraMove {
  glm::vec3 eye{0.0f};
  glm::vec3 target{0.0f};
};

class SceneInspector {
 public:
  virtual ~SceneInspector() = default;
  virtual bool& open() = 0;
  virtual bool chooses_with_click() const = 0;
  virtual void draw(const InspectorWorld& world) = 0;
  virtual void outline(const InspectorWorld& world, std::vector<renderer::WorldLine>& lines) const = 0;
  virtual void choose_at(const glm::vec3& origin, const glm::vec3& direction,
                         const InspectorWorld& world) = 0;
  virtual std::string report(const InspectorWorld& world) const = 0;
  virtual std::optional<InspectorCameraMove> take_camera_request() = 0;
};

using SceneInspectorMaker = std::function<std::unique_ptr<SceneInspector>()>;

}  // namespace tarvelo::viewer
