#pragma once
// The tests' way into a game server's state.

#include "../src/game_server_impl.h"
#include "tarvelo/server/game_server.h"

namespace tarvelo::server {

struct GameServerAccess {
  static GameServer::Impl& impl(GameServer& game) { return *game.impl_; }
  static void pause(GameServer& game, bool paused) { game.paused_ = paused; }
  static void set_time(GameServer& game, double time) { game.time_of_day_ = time; }
};

}  // namespace tarvelo::server
