// A train given a path to follow: the traffic control drives it along the path's runs.
#include "core/train_model.h"
#include "tarvelo/simulation/traffic/path_tracing.h"

namespace tarvelo::viewer {

std::string TrainModel::set_train_path(std::uint64_t train, formats::TrackPath path,
                                       const simulation::RoutePath& resolved) {
  if (!unit_of(train)) return "no such train";
  if (!route.network() || !traffic_control) return "no track network";
  simulation::TracedPath traced = simulation::trace_path(*route.network(), resolved);
  if (!traced.error.empty()) return traced.error;
  // A trace without runs would leave the train with nothing to follow.
  if (traced.runs.empty()) return "the path has no track";
  traffic_control->assign(train, std::move(path), std::move(traced));
  return {};
}

std::string TrainModel::send_train_on_path(std::uint64_t train, const formats::TrackPath& path) {
  if (!route.network()) return "no track network";
  std::string error;
  const simulation::RoutePath resolved = simulation::resolve_path(*route.network(), path, &error);
  if (!resolved.valid) return path.name + ": " + error;
  return set_train_path(train, path, resolved);
}

}  // namespace tarvelo::viewer
