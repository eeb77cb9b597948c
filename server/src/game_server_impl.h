#pragma once
// The state that the game server's files share.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tarvelo/server/game_server.h"
#include "tarvelo/simulation/signals/signal_items.h"

namespace tarvelo::server {

struct GameServer::Impl {
  Impl(simulation::TrackNetwork& n, simulation::SignalSystem* s) : network(n), signals(s) {}

  simulation::TrackNetwork& network;
  simulation::SignalSystem* signals = nullptr;
  std::map<std::uint32_t, Player> players;
  std::map<std::uint32_t, std::uint32_t> connection_players;
  struct Pending {
    std::string address;
    double since = 0;
  };
  std::map<std::uint32_t, Pending> pending;
  // Connections dropped for flooding: still bound until they close, their messages ignored.
  std::set<std::uint32_t> flooded;
  std::map<std::uint32_t, TrainEntry> trains;
  std::uint32_t next_player_id = 1;
  double now = 0;
  double last_update = -1;
  double next_time_broadcast = 0;
  std::vector<std::string> log_lines;
  std::set<std::uint32_t> locked_junctions;  // track database numbering, from 1
  std::map<std::uint32_t, TrainRoute> routes;
  std::set<std::uint32_t> held_signals;
  // Per signal item: its head values and the automatic flag, as last announced.
  struct AnnouncedSignal {
    simulation::SignalItemState state;
    float automatic = 0;
  };
  std::vector<AnnouncedSignal> last_signal_states;
  double signal_accumulator = 0;
  double next_console_state = 0;
  // (train, asking player) to the clock at which the window closes.
  std::map<std::pair<std::uint32_t, std::uint32_t>, double> state_requests;
  // (player, tag) of the messages already logged as dropped for their sender: one line each.
  std::set<std::pair<std::uint32_t, std::uint16_t>> logged_refusals;

  void log(std::string line) { log_lines.push_back(std::move(line)); }
  // Frees the record of a player who is not connected, when nothing waits for him: he drives no
  // train and never had the world. A driver keeps his, so that his next login finds his trains by
  // his id; one who had the world, so that he gets it at once again.
  void forget_if_unneeded(std::uint32_t player);
  TrainEntry* find_train(std::uint32_t id);
  std::uint32_t free_train_id() const;
  std::optional<std::uint32_t> route_holding_junction(std::uint32_t node) const;
  // For snapshots: junctions numbered from 0 as the wire counts them, one head per signal item.
  std::vector<net::JunctionRecord> junction_states() const;
  std::vector<net::SignalHeadRecord> signal_states() const;
  // World x and z in metres of the train's recorded position.
  std::optional<std::array<double, 2>> train_world_position(const TrainEntry& train) const;
  std::size_t purge_state_requests();
  // A message about a train that its sender may not change: logged once per sender and tag.
  void refuse_sender(const Player& sender, std::uint16_t tag, std::uint32_t train);
  // Moves the simulated train to its record's position and speed.
  void apply_train_position(TrainEntry& train);
  // Why a driver's report cannot be where his train is: off the track, faster than any train, or
  // further from his last report than the train could have run since; empty when it can.
  std::string position_refusal(const TrainEntry& train, const net::TrainPosition& position) const;
};

// The camera of the player's last reported position: its tile and its place in the tile.
struct PlayerCamera {
  std::int16_t tile_x = 0, tile_z = 0;
  float x = 0, y = 0, z = 0;
};
std::optional<PlayerCamera> player_camera(const Player& player);
// World x and z in metres of the camera.
std::array<double, 2> world_position(const PlayerCamera& camera);

// "camera at tile ..." and the distances to the player's trains; empty without a position.
std::string camera_text(const GameServer::Impl& impl, const Player& player);

// A simulated train that stands on the server's track.
inline bool on_track(const simulation::Train& train) {
  return train.network() && train.front() && train.rear();
}

inline simulation::TrackLocation location_of(const simulation::TrackTraveller& t) {
  return {t.node, t.offset, t.forward};
}

// The car index of a kept car_cargo body (its second u32); none for a body too short for it.
inline std::optional<std::uint32_t> cargo_car(const net::Bytes& body) {
  net::Reader r(net::view_of(body));
  r.u32();
  const std::uint32_t car = r.u32();
  return r.ok() ? std::optional(car) : std::nullopt;
}

// False for a body of a relayed kind that does not fit the layout its kind has; kinds without one fit.
bool fits_layout(std::uint16_t tag, net::ByteView body);

// A kept car_cargo body for its car's new place: the train that now holds the car and its index there.
net::Bytes cargo_moved(const net::Bytes& body, std::uint32_t train, std::uint32_t car);

// The five values of an item's signal_head: state, draw state, 0, automatic flag, speed.
net::SignalHeadRecord signal_head_record(std::uint32_t item, const std::array<float, 3>& values,
                                         float automatic);

}  // namespace tarvelo::server
