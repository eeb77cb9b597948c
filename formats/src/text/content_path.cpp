/*
 * Joins names to a content folder and gives no path when the join fails or the result lies above
 * the root.
 */
#include "tarvelo/formats/text/content_path.h"

#include <string>

namespace tarvelo::formats {

std::optional<core::VirtualPath> join_content_name(const core::VirtualPath& folder, std::string_view name) {
  auto joined = folder.join(name);
  if (!joined || joined->above_root) return std::nullopt;
  return joined;
}

// The extension is appended as given, so any dot has to be part of it.
std::optional<core::VirtualPath> route_id_file(const core::VirtualPath& folder, std::string_view route_id,
                                               std::string_view extension) {
  std::string name(route_id);
  name += extension;
  return join_content_name(folder, name);
}

}  // namespace tarvelo::formats
