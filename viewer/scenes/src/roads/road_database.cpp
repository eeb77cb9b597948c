/*
 * Finds a route's road database text: the .rdb named after the route folder wins, otherwise the
 * first .rdb file in the folder listing is read, and nullopt means that neither exists.
 */
#include "tarvelo/viewer/scenes/roads/road_database.h"

#include <cctype>

namespace tarvelo::viewer {

namespace {

bool has_rdb_extension(std::string_view name) {
  // A bare ".rdb" is four characters long and is refused: something must stand before the
  // extension.
  if (name.size() <= 4) return false;
  std::string tail(name.substr(name.size() - 4));
  for (char& c : tail) c = char(std::tolower(static_cast<unsigned char>(c)));
  return tail == ".rdb";
}

}  // namespace

std::optional<std::string> read_road_database(const core::Vfs& vfs, const core::VirtualPath& route_folder) {
  const std::string own_name = std::string(route_folder.file_name()) + ".rdb";
  if (const std::optional<core::VirtualPath> own = route_folder.join(own_name); own && !own->above_root)
    if (std::optional<std::string> text = vfs.read(*own)) return text;
  for (const core::VfsListEntry& child : vfs.list(route_folder)) {
    if (child.is_directory || !has_rdb_extension(child.path.file_name())) continue;
    return vfs.read(child.path);
  }
  return std::nullopt;
}

}  // namespace tarvelo::viewer
