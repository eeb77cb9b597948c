#pragma once
// Hot reload of a scene's models: the content files that changed since the last call.

#include <cstddef>

#include "tarvelo/viewer/shell/start/scene_setup.h"

namespace tarvelo::renderer {
class ModelLibrary;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {

// With hot reload on, hands the changed paths to the library; a non-empty batch sets
// `last_batch` to its size. Nothing otherwise.
void reload_changed_content(const SceneSetup& setup, renderer::ModelLibrary& models, std::size_t& last_batch);

}  // namespace tarvelo::viewer
