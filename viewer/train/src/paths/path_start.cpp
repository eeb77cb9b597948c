// Where a path begins on the track, the player's train put there, and a traffic train's progress
// along its path.
#include <algorithm>
#include <cmath>

#include "core/train_model.h"
#include "roles/track_place.h"
#include "tarvelo/core/printf_text.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/viewer/shell/text/text_table.h"

namespace tarvelo::viewer {
namespace {

constexpr double kTile = 2048.0;
constexpr double kStartReach = 20.0;  // metres from a path's first point to the track
constexpr double kSampleStep = 2.0;

// Positions count within their tile, so the tile difference is added in metres: from x 1000 in
// tile 10 to x -1000 in tile 11 is 2048 - 1000 - 1000 = 48. Height has no tile part.
glm::dvec3 offset_between(const formats::RoutePosition& from, const formats::RoutePosition& to) {
  return {(static_cast<double>(to.tile_x) - from.tile_x) * kTile + to.x - from.x, to.y - from.y,
          (static_cast<double>(to.tile_z) - from.tile_z) * kTile + to.z - from.z};
}

formats::RoutePosition point_of(const formats::TrackPathPoint& p) {
  return {p.tile_x, p.tile_z, p.x, p.y, p.z};
}

}  // namespace

simulation::TrackLocation TrainModel::track_place_at(std::uint32_t node, double offset,
                                                     const glm::dvec3& direction) const {
  // Forward is the answer when there is no network to measure on.
  simulation::TrackLocation place{node, offset, true};
  if (!route.network()) return place;
  simulation::TrackTraveller traveller(*route.network(), node, offset, true);
  const formats::RoutePosition here = traveller.pose().position();
  // One step forward shows which way the track runs here.
  traveller.move(1.0, simulation::JunctionMode::plain, simulation::kNoHolder);
  const glm::dvec3 step = offset_between(here, traveller.pose().position());
  // The sign of the dot product decides: a step of (0, 0, 1) towards (30, 0, -40) gives -40, so
  // the place faces backward. A zero direction gives 0 and stays forward.
  place.forward = step.x * direction.x + step.y * direction.y + step.z * direction.z >= 0;
  return place;
}

std::optional<simulation::TrackLocation> TrainModel::path_start(const formats::TrackPath& path) const {
  // The first node names its point by index, and both are checked, since a path can be empty or
  // point beyond its list.
  if (!route.network() || path.nodes.empty() || path.nodes[0].point >= path.points.size())
    return std::nullopt;
  const formats::RoutePosition start = point_of(path.points[path.nodes[0].point]);
  const auto found = route.network()->nearest_location(start, kStartReach, kSampleStep);
  if (!found) return std::nullopt;
  // Stays zero when the first node has no usable next one; track_place_at() then answers forward.
  glm::dvec3 direction(0.0);
  const std::uint32_t next = path.nodes[0].next;
  if (next != formats::kPathNoNext && next < path.nodes.size() && path.nodes[next].point < path.points.size())
    direction = offset_between(start, point_of(path.points[path.nodes[next].point]));
  return track_place_at(found->node, found->offset, direction);
}

// The place nearest to a, facing b. None when there is no network or no track within reach of a; b
// itself need not be near the track.
std::optional<simulation::TrackLocation> TrainModel::place_towards(const formats::RoutePosition& a,
                                                                   const formats::RoutePosition& b) const {
  if (!route.network()) return std::nullopt;
  const auto found = route.network()->nearest_location(a, kStartReach, kSampleStep);
  if (!found) return std::nullopt;
  return track_place_at(found->node, found->offset, offset_between(a, b));
}

std::string TrainModel::put_on_path_start(const formats::TrackPath& path) {
  if (units.empty() || !player_unit().train) return "no consist loaded";
  const auto start = path_start(path);
  if (!start) return "no track at the start of path '" + path.path_name + "'";
  // The network is not checked again below, as path_start() gives no place without one.
  simulation::Train& train = *player_unit().train;
  // The front goes the train's length along the path, so that the rear stands at its start.
  simulation::TrackTraveller front(*route.network(), start->node, start->offset, start->forward);
  front.move(train.length(), simulation::JunctionMode::plain, simulation::kNoHolder);
  // A refused place returns here, before the track history and the frame's steps are reset, so
  // those still belong to where the train was.
  if (std::string error = put_train_at(train, route.network(), {front.node, front.offset, front.forward});
      !error.empty())
    return error;
  player_unit().reset_track_history();
  frame.restart_steps();
  windows.show_message(
      path.display_name.empty()
          ? core::printf_text(tr("on path %s"), path.path_name.c_str())
          : core::printf_text(tr("on path %s (%s)"), path.path_name.c_str(), path.display_name.c_str()));
  return {};
}

// A train has a network only once it has been put on the track, so a loaded train that is not yet
// placed gives false.
bool TrainModel::first_train_placed() const {
  return !units.empty() && player_unit().train && player_unit().train->network();
}

// Holds back while the start on a path is still awaited, since the train would be moved after the
// view was set.
bool TrainModel::start_view_due() const {
  return player_start.spawn() != 0 && !player_start.awaits_path_start() && first_train_placed() &&
         player_unit().role == kRoleDriven;
}

void TrainModel::finish_path_start_wait() {
  const formats::TrackPath* path = paths.start_path();
  if (!path) {
    windows.show_message(
        tr("the route has no paths: put the train with Track control (Ctrl+Shift+F7 or Ctrl+Alt+F7)"));
    return;
  }
  // A failure is only shown as a message; the wait is not taken up again here.
  if (std::string error = put_on_path_start(*path); !error.empty()) windows.show_message(error);
}

std::string TrainModel::path_progress_text(std::uint64_t train) const {
  // Without a traffic control both stay null, so the text is "no path", as for a train that has
  // none. Past that check the traffic control is known to exist.
  const simulation::TracedPath* runs = traffic_control ? traffic_control->runs(train) : nullptr;
  const simulation::TrafficProgress* progress = traffic_control ? traffic_control->progress(train) : nullptr;
  if (!runs || !progress) return tr("no path");
  const formats::TrackPath* path = traffic_control->path(train);
  // The traced runs carry a name of their own, used when the traffic control has no path for the
  // train.
  const std::string& name = path ? path->path_name : runs->name;
  // The run index is checked here because it picks a run below.
  if (!progress->on_run || progress->run >= runs->runs.size()) return name + tr(": not on its path");
  if (progress->finished) return name + tr(": arrived");
  const simulation::TrackRun& run = runs->runs[progress->run];
  // Runs count from zero inside and from one in the text. Run 0 of 3 at 120 m of 500 with its
  // target at 300 reads leg 1/3, 120 of 500 m, way reserved for 180 m. A target behind the train
  // shows 0, not a negative length.
  std::string text =
      core::printf_text(tr("%s: leg %zu/%zu, %.0f of %.0f m, way reserved for %.0f m"), name.c_str(),
                        static_cast<std::size_t>(progress->run + 1), runs->runs.size(), progress->position,
                        run.length(), std::max(0.0, progress->target - progress->position));
  if (progress->waits) {
    text += tr(", waits at junction ") + std::to_string(progress->target_junction);
    // Id 0 means that no train is named as the holder, and the text then ends at the junction.
    if (progress->blocking_train != 0) {
      text += tr(" for ");
      const Unit* holder = nullptr;
      for (const Unit& unit : units)
        if (unit.train && unit.train->id() == progress->blocking_train) holder = &unit;
      // A holder that is not among the view's units is named by its id.
      text += holder ? holder->name : tr("train ") + std::to_string(progress->blocking_train);
    }
  }
  return text;
}

}  // namespace tarvelo::viewer
