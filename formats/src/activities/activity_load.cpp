/*
 * Turns an activity's name or path into a file of the content file system and reads it into an
 * Activity. Finding the file comes first: no usable path or no such file gives nothing, whereas a
 * file that exists but fails to read still gives a result, with the message in activity.error.
 */
#include "tarvelo/formats/activities/activity.h"

#include <algorithm>

namespace tarvelo::formats {
namespace {

std::string_view up_to_last_dot(std::string_view name) {
  std::size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? name : name.substr(0, dot);
}

}  // namespace

std::optional<core::VirtualPath> activity_path(const core::VirtualPath& route,
                                               std::string_view activity_name) {
  return route.join("RTS_ACT/" + std::string(up_to_last_dot(activity_name)));
}

std::optional<LoadedActivity> load_activity(const core::Vfs& vfs, const core::VirtualPath& route,
                                            std::string_view activity) {
  std::optional<core::VirtualPath> path;
  if (activity.find('/') != std::string_view::npos || activity.find('\\') != std::string_view::npos) {
    std::string text(activity);
    std::replace(text.begin(), text.end(), '\\', '/');
    path = core::VirtualPath::parse(text);
  } else {
    std::string_view base = activity;
    std::size_t dot = activity.rfind('.');
    // Only a final ".act", in any case, is taken off before it is added back: "Run.ACT" and "Run"
    // both give RTS_ACT/Run.act, while "Run.v2" keeps its dot and gives RTS_ACT/Run.v2.act.
    if (dot != std::string_view::npos && lower_copy(activity.substr(dot)) == ".act")
      base = activity.substr(0, dot);
    path = route.join("RTS_ACT/" + std::string(base) + ".act");
  }
  if (!path || !vfs.exists(*path)) return std::nullopt;
  LoadedActivity loaded;
  std::string error;
  if (auto bytes = vfs.read(*path, &error)) {
    loaded.activity = parse_activity(*bytes);
  } else {
    loaded.activity.error = error;
  }
  loaded.name = std::string(up_to_last_dot(path->file_name()));
  loaded.path = *path;
  return loaded;
}

}  // namespace tarvelo::formats
