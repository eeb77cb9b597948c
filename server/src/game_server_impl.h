#pragma once
// The state that the game server's files share.

#include <map>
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

  void log(std::string line) { log_lines.push_back(std::move(line)); }
};

}  // namespace tarvelo::server
