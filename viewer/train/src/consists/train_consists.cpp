// The content's consist files, listed once.
#include "consists/train_consists.h"

#include <algorithm>

#include "core/train_model.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

void TrainConsists::visit(const core::Vfs& vfs, const core::VfsListEntry& entry, int depth) {
  if (entry.is_directory) {
    // Deeper than any content goes, a folder is taken for a loop and left.
    if (depth >= kFolderDepth) return;
    for (const core::VfsListEntry& inner : vfs.list(entry.path)) visit(vfs, inner, depth + 1);
    return;
  }
  const std::string name = core::to_lower_ascii(entry.path.text.substr(entry.path.text.rfind('/') + 1));
  if (name.size() > 4 && name.ends_with(".con")) files_.push_back(entry.path.text);
}

const std::vector<std::string>& TrainConsists::files(const core::Vfs* vfs) {
  if (listed_) return files_;
  listed_ = true;
  if (!vfs) return files_;
  for (const char* folder : {"TRAINS/CONSISTS_RTS", "TRAINS/CONSISTS"})
    if (const auto path = core::VirtualPath::parse(folder)) visit(*vfs, {*path, true, 0}, 0);
  std::stable_sort(files_.begin(), files_.end(), consist_path_less);
  return files_;
}

}  // namespace tarvelo::viewer
