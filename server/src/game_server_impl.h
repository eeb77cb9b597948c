#pragma once
// The state that the game server's files share.

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tarvelo/server/game_server.h"

namespace tarvelo::server {

struct GameServer::Impl {
  simulation::TrackNetwork& network;
  simulation::SignalSystem* signals = nullptr;
  std::map<std::uint32_t, Player> players;
  std::map<std::uint32_t, std::uint32_t> connection_players;
  struct Pending {
    std::string address;
    double since = 0;
  };
  std::map<std::uint32_t, Pending> pending;
  std::map<std::uint32_t, TrainEntry> trains;
  std::uint32_t next_player_id = 1;
  double now = 0;
  double last_update = -1;
  double next_time_broadcast = 0;
  std::vector<std::string> log_lines;
  std::set<std::uint32_t> locked_junctions;
  std::map<std::uint32_t, TrainRoute> routes;
  std::set<std::uint32_t> held_signals;
  // Per signal item: three head values and the automatic flag, as last announced.
  std::vector<std::array<float, 4>> last_signal_states;
  double signal_accumulator = 0;
  double next_console_state = 0;
  // (train, asking player) to the clock at which the window closes.
  std::map<std::pair<std::uint32_t, std::uint32_t>, double> state_requests;

  void log(std::string line) { log_lines.push_back(std::move(line)); }
  TrainEntry* find_train(std::uint32_t id);
  std::uint32_t free_train_id() const;
  std::optional<std::uint32_t> route_holding_junction(std::uint32_t node) const;
  // World x and z in metres of the train's recorded position.
  std::optional<std::array<double, 2>> train_world_position(const TrainEntry& train) const;
  std::size_t purge_state_requests();
  // Moves the simulated train to its record's position and speed.
  void apply_train_position(TrainEntry& train);
};

}  // namespace tarvelo::server
