/*
 * Visits a folder tree by calling itself on each directory and handing files to the callback,
 * which never sees the directories themselves.
 */
#include "tarvelo/core/vfs.h"
#include "tarvelo/tools/sound_check.h"

namespace tarvelo::tools {

void walk_folder(const core::Vfs& vfs, const core::VirtualPath& folder,
                 const std::function<void(const core::VirtualPath&)>& file) {
  for (const core::VfsListEntry& child : vfs.list(folder)) {
    if (child.is_directory)
      walk_folder(vfs, child.path, file);
    else
      file(child.path);
  }
}

}  // namespace tarvelo::tools
