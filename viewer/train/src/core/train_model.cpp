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
    : route(std::move(vfs_in), std::move(route_folder_in), origin, network_in) {
  // Taken from `route`, as the parameter was moved into it and is now null. Content and network
  // may each be absent, and the parts below are made only from what is there.
  const std::shared_ptr<core::Vfs>& vfs = route.vfs();
  simulation::TrackNetwork* network = route.network();
  paths.load(vfs.get(), route.folder(), viewer::user_paths_folder(settings_folder_cached(), route.folder()));
  if (network)
    traffic_control =
        std::make_unique<simulation::TrafficControl>(*network, simulation::TrafficSettings{3000.0, 30.0});
  // Stays 0 without content or when the route file has an error, and must be settled before the
  // speed limits are made.
  float default_limit = 0;
  if (vfs) {
    const formats::RouteFile file = formats::find_route_file(*vfs, route.folder());
    if (file.error.empty()) default_limit = file.speed_limit;
  }
  if (network) speed_limits = std::make_unique<simulation::SpeedLimits>(*network, default_limit);
  if (vfs) electrification = simulation::load_electrification(*vfs, route.folder(), network);
}

TrainModel::~TrainModel() = default;

// The pointer leads into `units`, so adding or erasing Units can leave it dangling. Callers look
// the train up again after such a change, as take_in_network_train does after restarting the DLLs.
// A Unit without a simulation train is passed over.
TrainModel::Unit* TrainModel::unit_of(std::uint64_t train) {
  for (Unit& unit : units)
    if (unit.train && unit.train->id() == train) return &unit;
  return nullptr;
}

}  // namespace tarvelo::viewer
