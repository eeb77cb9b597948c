/*
 * Lists the activity files in a route's folder, parses each one and returns them sorted by id
 * without regard to case.
 */
#include "tarvelo/formats/activities/route_activity.h"

#include <algorithm>

#include "tarvelo/core/ascii.h"
#include "tarvelo/core/utf8.h"

namespace tarvelo::formats {

std::vector<RouteActivity> list_route_activities(const core::Vfs& vfs, const core::VirtualPath& route) {
  std::vector<RouteActivity> out;
  const auto folder = route.join("RTS_ACT");
  if (!folder) return out;
  for (const core::VfsListEntry& child : vfs.list(*folder)) {
    if (child.is_directory) continue;
    const std::string name(child.path.file_name());
    // ".act" alone names no activity.
    if (name.size() < 5 || core::to_lower_ascii(name.substr(name.size() - 4)) != ".act") continue;
    RouteActivity entry;
    // Cuts at the last dot, so "a.b.act" has the id "a.b".
    entry.id = name.substr(0, name.rfind('.'));
    entry.path = child.path;
    if (const auto bytes = vfs.read(child.path)) {
      entry.activity = parse_activity(*bytes);
    } else {
      // An unreadable file keeps its entry and carries the error.
      entry.activity.error = "cannot read";
    }
    out.push_back(std::move(entry));
  }
  // Ids differing only in case compare equal, and the stable sort leaves them in listing order.
  std::stable_sort(out.begin(), out.end(), [](const RouteActivity& a, const RouteActivity& b) {
    return core::to_lower_utf8(a.id) < core::to_lower_utf8(b.id);
  });
  return out;
}

}  // namespace tarvelo::formats
