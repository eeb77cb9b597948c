#pragma once
// Every file below a folder of the content file system, sub-folders walked where they stand in
// the listing.

#include "tarvelo/core/vfs.h"

#include <functional>

namespace tarvelo::tools {

void walk_files(const core::Vfs& vfs, const core::VirtualPath& directory,
                const std::function<void(const core::VfsListEntry&)>& file);

}  // namespace tarvelo::tools
