// Paths built on the map rather than read from a file: traced, written back as a path file's
// points for the traffic control, and taken away again.
#include "core/train_model.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/train/paths/user_paths.h"

namespace tarvelo::viewer {

std::string TrainModel::set_train_path(std::uint64_t train, const simulation::RoutePath& path) {
  if (!unit_of(train)) return "no such train";
  if (!route.network() || !traffic_control) return "no track network";
  simulation::RoutePath resolved = path;
  resolved.valid = true;
  simulation::TracedPath traced = simulation::trace_path(*route.network(), resolved);
  if (!traced.error.empty()) return traced.error;
  if (traced.runs.empty()) return "the path has no track";
  formats::TrackPath written =
      simulation::path_to_pat_points(*route.network(), path.name, path.start, traced.runs);
  traffic_control->assign(train, std::move(written), std::move(traced));
  return {};
}

void TrainModel::cancel_path(std::uint64_t train) {
  if (traffic_control) traffic_control->remove_train(train);
}

void TrainModel::jump_to_train(std::uint64_t train) {
  if (!train_by_id(train)) return;
  following.follow(train);
}

std::filesystem::path TrainModel::user_paths_folder() const {
  return viewer::user_paths_folder(settings_folder_cached(), route.folder());
}

}  // namespace tarvelo::viewer
