#pragma once
// The track control panel's commands in a network game: each one becomes a request of the play
// client to the server, which owns the world, instead of a change of the local simulation.

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/simulation/track/track_location.h"
#include "tarvelo/viewer/scenes/interfaces/net_client.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::simulation {
class TrackNetwork;
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

struct TrackControlActions {
  std::function<void(uint32_t junction, uint32_t branch)> throw_junction;
  std::function<void(uint32_t signal, std::optional<formats::SignalAspect> aspect)> set_signal;
  std::function<void(const std::string& consist, const simulation::TrackLocation& place)> place_consist;
  std::function<void(uint64_t train)> remove_train;
  std::function<void(uint64_t train, const simulation::TrackLocation& destination)> route_train;
  std::function<void(uint64_t train)> cancel_route;
  std::function<std::optional<std::pair<float, bool>>(uint64_t train)> route_left;
};

// The client, the trains' look-up and the network must outlive the actions.
TrackControlActions make_track_control_actions(PlayClient* client, std::shared_ptr<const core::Vfs> vfs,
                                               std::function<simulation::Train*(uint64_t)> train_by_id,
                                               const simulation::TrackNetwork* network);

}  // namespace tarvelo::viewer
