/*
 * Finds and loads the two electrification files of a route, one with supply types and one with
 * sections. load_electrification takes the route id from the route file, and load_part then
 * locates, reads and parses each file on its own, so one can fail while the other is usable.
 * Callers should check the ok flag of each part.
 */
#include "tarvelo/formats/route/electrification_file.h"

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/text/content_path.h"
#include "tarvelo/formats/text/text_blocks.h"

namespace tarvelo::formats {
namespace {

// Reads and parses one of the two files into its part of the record.
template <class Part, class Parse>
void load_part(const core::Vfs& vfs, const core::VirtualPath& route_folder, std::string_view route_id,
               std::string_view extension, Parse parse, Part& part, bool& ok, std::string& error) {
  const std::optional<core::VirtualPath> path = find_route_data_file(vfs, route_folder, route_id, extension);
  // A missing file is not an error: the ok flag and the error text stay untouched.
  if (!path) return;
  std::string read_error;
  const std::optional<std::string> bytes = vfs.read(*path, &read_error);
  if (!bytes) {
    error = read_error;
    return;
  }
  // The part is assigned even when parsing failed, so ok has to be tested before its contents are
  // relied on.
  part = parse(*bytes);
  ok = part.error.empty();
  if (!ok) error = std::string(path->file_name()) + ": " + part.error;
}

}  // namespace

std::optional<core::VirtualPath> find_route_data_file(const core::Vfs& vfs,
                                                      const core::VirtualPath& route_folder,
                                                      std::string_view route_id, std::string_view extension) {
  // The file named after the route id wins. Only if there is no id or no such file does the search
  // by extension start.
  if (!route_id.empty()) {
    const std::optional<core::VirtualPath> named = route_id_file(route_folder, route_id, extension);
    if (named && vfs.exists(*named)) return named;
  }
  std::optional<core::VirtualPath> found;
  int candidates = 0;
  for (const core::VfsListEntry& entry : vfs.list(route_folder)) {
    if (entry.is_directory) continue;
    const std::string name = lower_copy(entry.path.file_name());
    // The name is in lower case here, so the extension must be passed in lower case with its dot.
    // A file named just ".electrodb" doesn't count, because something must precede the extension.
    if (name.size() > extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
      found = entry.path;
      ++candidates;
    }
  }
  // With two or more matches there is no way to choose, so the result is the same as for none.
  if (candidates != 1) return std::nullopt;
  return found;
}

Electrification load_electrification(const core::Vfs& vfs, const core::VirtualPath& route_folder) {
  Electrification e;
  const RouteFile route = find_route_file(vfs, route_folder);
  const bool route_ok = route.error.empty();
  e.electrified = route_ok && route.electrified;
  // An unusable route file leaves the id empty, and both files are then looked for by extension
  // alone.
  const std::string route_id = route_ok ? route.route_id : std::string();
  load_part(vfs, route_folder, route_id, ".electrotype", parse_electric_supply_types, e.electrotype,
            e.electrotype_ok, e.error);
  // Both calls write to the same e.error, so if both files fail it holds the message of this
  // second one.
  load_part(vfs, route_folder, route_id, ".electrodb", parse_electric_sections, e.electrodb, e.electrodb_ok,
            e.error);
  return e;
}

}  // namespace tarvelo::formats
