#pragma once
// The paths the player saved for a route: .pat files in a folder of his own under the settings
// folder, listed after the route's paths as "user/" and the file's stem.

#include <filesystem>
#include <vector>

#include "tarvelo/formats/route/path_file.h"

namespace tarvelo::core {
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::viewer {

// settings_folder / "user_paths" / the route folder's own name.
std::filesystem::path user_paths_folder(const std::filesystem::path& settings_folder,
                                        const core::VirtualPath& route);

// Replaces the "user/" paths of `paths` (the others keep their order) by the .pat files of
// `folder` that parse and have nodes, ordered by name. When `folder` is not a real directory
// (missing, a file or a symbolic link) nothing changes. The extension is compared exactly.
void load_user_paths(std::vector<formats::TrackPath>& paths, const std::filesystem::path& folder);

}  // namespace tarvelo::viewer
