// The view's construction: the route's and the player's paths, the traffic control, the speed
// limits and the electrification over the route's network.
#include "core/train_model.h"

#include <algorithm>
#include <utility>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/viewer/shell/settings/settings_store.h"
#include "tarvelo/viewer/train/dlls/legacy_dlls.h"
#include "tarvelo/viewer/train/paths/user_paths.h"

namespace tarvelo::viewer {

TrainModel::TrainModel(std::shared_ptr<core::Vfs> vfs_in, core::VirtualPath route_folder_in,
                       const formats::RoutePosition& origin, simulation::TrackNetwork* network_in)
    : vfs(std::move(vfs_in)),
      route_folder(std::move(route_folder_in)),
      world_origin(origin),
      network(network_in) {
  paths.load(vfs.get(), route_folder, viewer::user_paths_folder(settings_folder_cached(), route_folder));
  if (network)
    traffic_control =
        std::make_unique<simulation::TrafficControl>(*network, simulation::TrafficSettings{3000.0, 30.0});
  float default_limit = 0;
  if (vfs) {
    const formats::RouteFile route = formats::find_route_file(*vfs, route_folder);
    if (route.error.empty()) default_limit = route.speed_limit;
  }
  if (network) speed_limits = std::make_unique<simulation::SpeedLimits>(*network, default_limit);
  if (vfs) electrification = simulation::load_electrification(*vfs, route_folder, network);
}

TrainModel::~TrainModel() = default;

TrainModel::Unit* TrainModel::unit_of(std::uint64_t train) {
  for (Unit& unit : units)
    if (unit.train && unit.train->id() == train) return &unit;
  return nullptr;
}

}  // namespace tarvelo::viewer
