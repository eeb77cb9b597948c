/*
 * With hot reload on, takes the changed files from the file system and asks the model library to
 * reload them; last_batch keeps its value when nothing changed.
 */
#include "tarvelo/viewer/scenes/scene/content_reload.h"

#include "tarvelo/renderer/models/model_library.h"

namespace tarvelo::viewer {

void reload_changed_content(const SceneSetup& setup, renderer::ModelLibrary& models,
                            std::size_t& last_batch) {
  if (!setup.hot_reload || !setup.vfs) return;
  const std::vector<core::VirtualPath> changed = setup.vfs->take_changes();
  if (changed.empty()) return;
  last_batch = changed.size();
  models.request_reload(changed);
}

}  // namespace tarvelo::viewer
