// The route's and the activity's paths, and the route path the start-up train goes to.
#include "paths/train_paths.h"

#include <algorithm>

#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/viewer/train/paths/user_paths.h"

namespace tarvelo::viewer {

std::size_t TrainPaths::clamped_start() const {
  return route_.empty()
             ? 0
             : static_cast<std::size_t>(std::clamp(start_, 0, static_cast<std::int32_t>(route_.size()) - 1));
}

const formats::TrackPath* TrainPaths::start_path() const {
  return route_.empty() ? nullptr : &route_[clamped_start()];
}

void TrainPaths::load(const core::Vfs* vfs, const core::VirtualPath& route_folder,
                      const std::filesystem::path& user_folder) {
  if (vfs) {
    route_ = formats::list_route_paths(*vfs, route_folder);
    // A path that does not parse or has no points cannot be driven: it is left out silently.
    formats::remove_unusable_paths(route_);
  }
  load_user_paths(route_, user_folder);
}

void TrainPaths::reload_user_paths(const std::filesystem::path& folder) { load_user_paths(route_, folder); }

void TrainPaths::load_activity(const core::Vfs* vfs, const core::VirtualPath& folder) {
  activity_ = vfs ? formats::load_route_paths(*vfs, folder) : std::vector<formats::TrackPath>{};
  formats::remove_unusable_paths(activity_);
}

void TrainPaths::choose_start(const formats::TrackPath& path) {
  for (std::size_t i = 0; i < route_.size(); ++i)
    if (&route_[i] == &path) start_ = static_cast<std::int32_t>(i);
}

std::size_t TrainPaths::fit_start() {
  start_ = static_cast<std::int32_t>(clamped_start());
  return clamped_start();
}

}  // namespace tarvelo::viewer
