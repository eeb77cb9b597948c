#pragma once
// A consist file as the dispatcher sends it to the server: its short name for lists and
// messages, and its cars as a placing request.

#include "tarvelo/core/vfs.h"
#include "tarvelo/net/world_messages.h"

#include <optional>
#include <string>
#include <string_view>

namespace tarvelo::viewer {

// The file name after the last '/' or '\', without a final ".con" in any case when more is left.
std::string consist_display_name(std::string_view path);

// The consist named by a path (with a '/' or '\') or a bare name, as a request standing forward
// with no number, path or place yet; none with the reason when it cannot be read or has no car.
std::optional<net::ConsolePlace> load_consist_file(const core::Vfs& vfs, std::string_view name,
                                                   std::string* error);

}  // namespace tarvelo::viewer
