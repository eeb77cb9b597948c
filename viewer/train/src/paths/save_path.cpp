// A path the traffic control drives a train along, saved as one of the player's own paths and
// offered at once beside the route's.
#include <filesystem>
#include <system_error>

#include "core/train_model.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/platform/replace_file.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/train/paths/user_paths.h"
#include "tarvelo/viewer/train/text/file_name_safe.h"

namespace tarvelo::viewer {
namespace {

namespace fs = std::filesystem;

// Where the path starts: the start of its first run.
std::optional<simulation::TrackLocation> path_start_of(const simulation::TracedPath& traced) {
  if (traced.runs.empty()) return std::nullopt;
  return traced.runs.front().location_at(0);
}

}  // namespace

std::string TrainModel::save_path(std::uint64_t train, const std::string& name) {
  const formats::TrackPath* path = traffic_control ? traffic_control->path(train) : nullptr;
  const simulation::TracedPath* traced = traffic_control ? traffic_control->runs(train) : nullptr;
  const std::optional<simulation::TrackLocation> start = traced ? path_start_of(*traced) : std::nullopt;
  if (!route.network() || !path || !traced || !start) return "the train has no path";

  const std::string clean = file_name_safe(name);
  if (clean.empty()) return "give the path a name";
  const formats::TrackPath written =
      simulation::path_to_pat_points(*route.network(), clean, *start, traced->runs);

  const fs::path folder = viewer::user_paths_folder(settings_folder_cached(), route.folder());
  const fs::path file = folder / fs::path(clean + ".pat");  // the name's bytes are UTF-8
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!platform::replace_file(file, formats::write_path(written))) return "cannot write " + file.string();
  paths.reload_user_paths(folder);
  return {};
}

}  // namespace tarvelo::viewer
