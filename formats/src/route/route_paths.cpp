/*
 * Collects the .pat files of a route's PATHS folder, parses each with parse_path and returns them
 * sorted by name. Files that fail stay in the list with an error until remove_unusable_paths drops
 * them.
 */
#include "tarvelo/formats/route/path_file.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/text_blocks.h"

#include <algorithm>

namespace tarvelo::formats {

std::vector<TrackPath> list_route_paths(const core::Vfs& vfs, const core::VirtualPath& route) {
  const auto folder = route.join("PATHS");
  if (!folder) return {};
  return load_route_paths(vfs, *folder);
}

std::vector<TrackPath> load_route_paths(const core::Vfs& vfs, const core::VirtualPath& folder) {
  std::vector<TrackPath> paths;
  for (const core::VfsListEntry& entry : vfs.list(folder)) {
    if (entry.is_directory) continue;
    const std::string_view file = entry.path.file_name();
    // A bare ".pat" has no name left, and shorter names would make size() - 4 wrap around.
    if (file.size() <= 4) continue;
    if (lower_copy(file.substr(file.size() - 4)) != ".pat") continue;
    TrackPath path;
    if (const auto bytes = vfs.read(entry.path)) {
      path = parse_path(*bytes);
    } else {
      path.error = "cannot read";
    }
    // Set after parsing, because the assignment from parse_path replaces the whole object.
    path.name = std::string(file.substr(0, file.size() - 4));
    paths.push_back(std::move(path));
  }
  // Bytewise, unsigned, a prefix first: std::string's ordering.
  std::stable_sort(paths.begin(), paths.end(),
                   [](const TrackPath& a, const TrackPath& b) { return a.name < b.name; });
  return paths;
}

void remove_unusable_paths(std::vector<TrackPath>& paths) {
  std::erase_if(paths, [](const TrackPath& path) { return !path.error.empty() || path.points.empty(); });
}

}  // namespace tarvelo::formats
