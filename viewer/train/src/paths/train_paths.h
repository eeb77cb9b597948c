#pragma once
// The paths a train can start on or follow: the route's own with the player's saved ones after
// them, the running activity's own, and the route path the start-up train goes to.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "tarvelo/formats/route/path_file.h"

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::viewer {

class TrainPaths {
 public:
  // The route's paths that can be driven, then the player's saved ones.
  const std::vector<formats::TrackPath>& route() const { return route_; }
  // The activity's own paths, found before the route's by name.
  const std::vector<formats::TrackPath>& activity() const { return activity_; }
  // The start path's index in route(); beyond it when the paths grew fewer.
  std::int32_t start_index() const { return start_; }
  // The path of route() the start-up train goes to, clamped to the last; null without paths.
  const formats::TrackPath* start_path() const;

  // The route's paths from `vfs` (none without one) and the player's from `user_folder`.
  void load(const core::Vfs* vfs, const core::VirtualPath& route_folder,
            const std::filesystem::path& user_folder);
  // The player's paths read again from `folder`, as after he saved one.
  void reload_user_paths(const std::filesystem::path& folder);
  // The activity's paths in `folder` replace the last activity's; none without `vfs`.
  void load_activity(const core::Vfs* vfs, const core::VirtualPath& folder);

  // The start-up train goes to `path`, one of route(); any other path leaves the choice.
  void choose_start(const formats::TrackPath& path);
  void choose_start(std::size_t index) { start_ = static_cast<std::int32_t>(index); }
  // The start path's index, first brought back within route() (0 without paths).
  std::size_t fit_start();

  // The seam by which tests give the activity's paths without files; the view never calls it.
  void set_activity_for_tests(std::vector<formats::TrackPath> paths) { activity_ = std::move(paths); }

 private:
  // The start path's index within route(); 0 without paths.
  std::size_t clamped_start() const;

  std::vector<formats::TrackPath> route_;
  std::vector<formats::TrackPath> activity_;
  std::int32_t start_ = 0;
};

}  // namespace tarvelo::viewer
