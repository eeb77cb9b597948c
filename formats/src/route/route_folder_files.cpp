/*
 * Looks up a route folder's file by extension, trying the conventional name before scanning the
 * listing, and turns virtual folders into native paths.
 */
#include "route_folder_files.h"

#include "tarvelo/core/utf8.h"

#include <string>

namespace tarvelo::formats {

std::optional<core::VirtualPath> find_route_folder_file(const core::Vfs& vfs, const core::VirtualPath& folder,
                                                        std::string_view extension) {
  std::string name(folder.file_name());
  name += extension;
  // For a folder "abc" and ".trk" this tries abc.trk, so that file wins over others with the same
  // extension.
  if (auto joined = folder.join(name); joined && vfs.exists(*joined)) return joined;
  for (const core::VfsListEntry& entry : vfs.list(folder)) {
    if (entry.is_directory) continue;
    if (core::to_lower_utf8(entry.path.extension()) == extension) return entry.path;
  }
  return std::nullopt;
}

std::filesystem::path native_folder_path(const core::VirtualPath& folder) {
  try {
    return core::utf8_to_path(folder.text);
  } catch (const core::Utf8ConversionError&) {
    return std::filesystem::path(folder.text);
  }
}

}  // namespace tarvelo::formats
