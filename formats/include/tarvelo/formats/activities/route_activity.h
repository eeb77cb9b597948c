#pragma once
// The activities of a route as a menu offers them: every .act file of its RTS_ACT folder, parsed.

#include <string>
#include <vector>

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/activities/activity.h"

namespace tarvelo::formats {

struct RouteActivity {
  std::string id;  // the file name before its last '.'
  core::VirtualPath path;
  Activity activity;  // its error text is "cannot read" for a file that could not be read
};

// Sorted by the UTF-8 lower case of the id; empty without an RTS_ACT folder.
std::vector<RouteActivity> list_route_activities(const core::Vfs& vfs, const core::VirtualPath& route);

}  // namespace tarvelo::formats
