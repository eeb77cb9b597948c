#pragma once
// Finding the one file of a kind in a route folder (the route file, the track database).

#include "tarvelo/core/vfs.h"

#include <filesystem>
#include <optional>
#include <string_view>

namespace tarvelo::formats {

// <folder>/<folder name><extension> when it exists, else the first file of the folder's listing
// whose extension, lower-cased, is exactly extension (given in lower case, with its dot).
std::optional<core::VirtualPath> find_route_folder_file(const core::Vfs& vfs, const core::VirtualPath& folder,
                                                        std::string_view extension);

// The folder's text as a native path; text that is no valid UTF-8 is taken byte for byte.
std::filesystem::path native_folder_path(const core::VirtualPath& folder);

}  // namespace tarvelo::formats
