#pragma once
// Joining names read from content (script files, height buffers, files named by a route's id,
// sound files) to a folder of the content namespace.

#include "tarvelo/core/virtual_path.h"

#include <optional>
#include <string_view>

namespace tarvelo::formats {

// folder joined with the name, or nothing when the name is absolute or drive-like, or when its
// ".." segments climb above the namespace's root (content must not reach outside it, and a
// name such as ..\..\x would otherwise quietly name a file near the root).
std::optional<core::VirtualPath> join_content_name(const core::VirtualPath& folder, std::string_view name);

// <folder>/<route id><extension>, as the route signal database and the electrification files are
// named; nothing when the id would lead above the root.
std::optional<core::VirtualPath> route_id_file(const core::VirtualPath& folder, std::string_view route_id,
                                               std::string_view extension);

}  // namespace tarvelo::formats
