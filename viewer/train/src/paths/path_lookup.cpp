// Paths found by name, and an activity train's path handed to the traffic control.
#include <iostream>

#include "core/train_model.h"
#include "tarvelo/core/ascii.h"
#include "tarvelo/formats/activities/activity.h"
#include "tarvelo/simulation/traffic/path_tracing.h"

namespace tarvelo::viewer {
namespace {

// The key must be in lower case already, as only the paths' names are lowered here. List order
// decides: an earlier path that matches by its display name wins over a later one that matches by
// its name.
const formats::TrackPath* match(const std::vector<formats::TrackPath>& paths, const std::string& key) {
  for (const formats::TrackPath& path : paths)
    if (core::to_lower_ascii(path.name) == key || core::to_lower_ascii(path.path_name) == key ||
        core::to_lower_ascii(path.display_name) == key)
      return &path;
  return nullptr;
}

}  // namespace

const formats::TrackPath* TrainModel::route_path(std::string_view name) const {
  if (paths.route().empty()) return nullptr;
  // No name means the route's first path, a default that find_path() must not pass on.
  if (name.empty()) return &paths.route().front();
  return match(paths.route(), core::to_lower_ascii(std::string(name)));
}

const formats::TrackPath* TrainModel::find_path(std::string_view name) const {
  // Without this an empty name would fall through to route_path() and come back as the route's
  // first path.
  if (name.empty()) return nullptr;
  // The activity's own paths go first, so one of them hides a route path of the same name.
  if (const formats::TrackPath* path = match(paths.activity(), core::to_lower_ascii(std::string(name))))
    return path;
  return route_path(name);
}

// Gives an empty text when the path was assigned, otherwise the reason. Each failure returns
// before the traffic control is touched, so the train keeps what it had there.
std::string TrainModel::resolve_activity_path(Unit& unit, const formats::ActivityService& service) {
  const formats::TrackPath* path = find_path(service.path);
  if (!path) return "no path " + service.path;
  if (!route.network() || !traffic_control || !unit.train) return path->name + ": no track network";
  std::string error;
  const simulation::RoutePath resolved = simulation::resolve_path(*route.network(), *path, &error);
  if (!resolved.valid) return path->name + ": " + error;
  simulation::TracedPath traced = simulation::trace_path(*route.network(), resolved);
  if (!traced.error.empty() || traced.runs.empty())
    return path->name + ": " + (traced.error.empty() ? std::string("the path has no track") : traced.error);
  // Without an activity id a train gets no block points.
  std::vector<simulation::TrafficStop> stops;
  // The block points are found on the traced runs, so this has to happen before the runs are moved
  // into the traffic control.
  if (unit.activity_id)
    for (const PathBlockPoint& point : block_points_on_path(service, *unit.activity_id, traced))
      stops.push_back({point.key, point.run, point.distance});
  traffic_control->assign(unit.train->id(), *path, std::move(traced));
  // Set also when the list is empty, and after the path the stops belong to.
  traffic_control->set_stops(unit.train->id(), stops);
  if (!stops.empty())
    std::cout << "activity: " << console_text(service.name) << ": " << stops.size()
              << " block points on its path" << std::endl;
  return {};
}

}  // namespace tarvelo::viewer
