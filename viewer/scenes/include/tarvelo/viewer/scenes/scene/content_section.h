#pragma once
// The "Content" section of a scene's panel: the content file system, hot reload and the model
// library's reloads, shared by the route and the shape scene.

#include <cstddef>

#include "tarvelo/viewer/shell/start/scene_setup.h"

namespace tarvelo::renderer {
class ModelLibrary;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

void draw_content_section(const SceneSetup& setup, const renderer::ModelLibrary* models,
                          std::size_t last_reload_batch);

}  // namespace tarvelo::viewer
