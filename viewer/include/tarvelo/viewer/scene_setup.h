#pragma once
// What the start-up hands a scene factory: the content file system and where the content lies.

#include <filesystem>
#include <memory>

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"

namespace tarvelo::viewer {

struct SceneSetup {
  std::shared_ptr<core::Vfs> vfs;
  std::filesystem::path content_root;
  core::VirtualPath target;
  bool hot_reload = false;  // the watchers run; changed files are reloaded
};

}  // namespace tarvelo::viewer
