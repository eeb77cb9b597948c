#pragma once
// The route's road database: a file in the track-database format beside the route's own files.

#include <optional>
#include <string>

#include "tarvelo/core/vfs.h"

namespace tarvelo::viewer {

// "<route folder name>.rdb" when it can be read; else the first file of the folder listing
// whose name ends in ".rdb" (any case), read once, with no other file tried; else nothing.
std::optional<std::string> read_road_database(const core::Vfs& vfs, const core::VirtualPath& route_folder);

}  // namespace tarvelo::viewer
