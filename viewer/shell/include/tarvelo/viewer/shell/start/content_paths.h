#pragma once
// Where the target of a start (a route or a shape, given as a path or as a name) lies: the content
// root and the target's content path below it.

#include <filesystem>
#include <optional>
#include <string_view>

#include "tarvelo/core/virtual_path.h"

namespace tarvelo::viewer {

struct ContentPaths {
  std::filesystem::path root;
  core::VirtualPath target;
  bool is_installation_root = false;  // found as one, or given with "--root"
};

// `category` is "ROUTES" or "GLOBAL/SHAPES": where a bare name is looked for under a given root.
std::optional<ContentPaths> resolve_content_paths(std::string_view target,
                                                  const std::optional<std::filesystem::path>& root,
                                                  std::string_view category);

}  // namespace tarvelo::viewer
