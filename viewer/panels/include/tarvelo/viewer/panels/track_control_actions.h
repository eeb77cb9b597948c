#pragma once
// The track control panel's commands in a network game: each one becomes a request of the play
// client to the server, which owns the world, instead of a change of the local simulation.

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/simulation/track/track_location.h"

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

// What the actions ask of the play client.
class TrackControlClient {
 public:
  virtual ~TrackControlClient() = default;
  virtual uint32_t net_id(uint64_t local_train) const = 0;  // 0: the server does not know it
  virtual void send_console_command(const std::string& text) = 0;
  virtual void queue_command(const std::string& line) = 0;  // shown in the console log only
  virtual void place_train(const std::string& consist,
                           const std::vector<formats::ConsistDefinition::Entry>& cars,
                           const simulation::TrackLocation& place) = 0;
  virtual void send_junction(uint32_t junction, uint32_t branch) = 0;
  virtual void send_route(uint32_t net_id, float metres, bool rear_first) = 0;
  virtual std::optional<std::pair<float, bool>> route_left_of(uint32_t net_id) const = 0;
};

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
TrackControlActions make_track_control_actions(TrackControlClient* client,
                                               std::shared_ptr<const core::Vfs> vfs,
                                               std::function<simulation::Train*(uint64_t)> train_by_id,
                                               const simulation::TrackNetwork* network);

// The cars of a consist file for the console; empty with the reason when it has none.
std::optional<std::vector<formats::ConsistDefinition::Entry>> load_console_consist(const core::Vfs& vfs,
                                                                                   const std::string& name,
                                                                                   std::string* error);

}  // namespace tarvelo::viewer
