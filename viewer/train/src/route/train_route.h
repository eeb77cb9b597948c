#pragma once
// The route the trains run on: the content's file system and the route's folder the view was made
// for, the track, and what the route scene keeps of the world (its origin, its signals and its
// objects).

#include <memory>
#include <utility>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/viewer/scenes/interfaces/route_world_object.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

class TrainRoute {
 public:
  TrainRoute(std::shared_ptr<core::Vfs> vfs, core::VirtualPath folder, const formats::RoutePosition& origin,
             simulation::TrackNetwork* network)
      : vfs_(std::move(vfs)), folder_(std::move(folder)), origin_(origin), network_(network) {}

  // Null for a view without content.
  const std::shared_ptr<core::Vfs>& vfs() const { return vfs_; }
  const core::VirtualPath& folder() const { return folder_; }
  // Not const: the view hands the player's rail-joint setting to it. Null without a track.
  simulation::TrackNetwork* network() const { return network_; }

  // Where the route scene's frame has its origin; it moves with the camera.
  const formats::RoutePosition& origin() const { return origin_; }
  void move_origin(const formats::RoutePosition& origin) { origin_ = origin; }
  // The route scene's signals and world objects, which outlive the view; null while unknown.
  const simulation::SignalSystem* signals() const { return signals_; }
  void set_signals(const simulation::SignalSystem* signals) { signals_ = signals; }
  const std::vector<RouteWorldObject>* world_objects() const { return world_objects_; }
  void set_world_objects(const std::vector<RouteWorldObject>* objects) { world_objects_ = objects; }

 private:
  std::shared_ptr<core::Vfs> vfs_;
  core::VirtualPath folder_;
  formats::RoutePosition origin_;
  simulation::TrackNetwork* network_ = nullptr;
  const simulation::SignalSystem* signals_ = nullptr;
  const std::vector<RouteWorldObject>* world_objects_ = nullptr;
};

}  // namespace tarvelo::viewer
