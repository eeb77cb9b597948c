/*
 * Walks a folder depth first and calls back for each entry that is not itself a folder.
 */
#include "tarvelo/tools/walk_files.h"

namespace tarvelo::tools {

void walk_files(const core::Vfs& vfs, const core::VirtualPath& directory,
                const std::function<void(const core::VfsListEntry&)>& file) {
  for (const core::VfsListEntry& child : vfs.list(directory)) {
    if (child.is_directory)
      walk_files(vfs, child.path, file);
    else
      file(child);
  }
}

}  // namespace tarvelo::tools
