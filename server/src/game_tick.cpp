// The clock of the game and the operations of the dispatcher on players.

#include <cmath>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"

namespace tarvelo::server {

// Advances the game by one tick and carries out the dispatcher's commands on players. The shared
// clock is set first, because the later steps read impl_->now. The login time limit and the
// console summary go on while the game is paused; the time of day, trains, routes and signals
// stand still. Trains move before the routes measure them and the signals look at them.
void GameServer::update(double now) {
  // The first tick has no elapsed time, and later ones count at most half a second: after a stall
  // of 3 s the game advances by 0.5 s, and a clock that ran back advances it by 0.
  const double dt = impl_->last_update < 0 ? 0.0 : std::clamp(now - impl_->last_update, 0.0, 0.5);
  impl_->now = impl_->last_update = now;
  // A connection that never logs in would hold its threads for ever.
  for (auto it = impl_->pending.begin(); it != impl_->pending.end();) {
    if (now - it->second.since < options_.login_time_limit) {
      ++it;
      continue;
    }
    impl_->log(it->second.address + ": refused (no login in " +
               std::to_string(int(options_.login_time_limit)) + " s)");
    transport_.disconnect(it->first);
    it = impl_->pending.erase(it);
  }
  send_console_state();
  if (paused_) return;
  time_of_day_ = std::fmod(time_of_day_ + dt, 86400.0);
  if (now >= impl_->next_time_broadcast) {
    // The first pass only sets the schedule.
    if (impl_->next_time_broadcast > 0) broadcast(make_time_message(time_of_day_));
    impl_->next_time_broadcast = now + options_.time_broadcast_period;
  }
  reckon_trains(dt);
  follow_routes();
  rest_trains();
  step_signals(dt);
}

bool GameServer::kick(const std::string& nick, std::string& error) {
  const Player* p = find_player_by_nick(net::utf8_to_utf16(nick));
  if (!p || p->connection == 0) {
    error = "no player " + nick + " connected";
    return false;
  }
  // The record stays bound here; on_disconnect clears it when the close is reported.
  transport_.disconnect(p->connection);
  return true;
}

bool GameServer::say(const std::string& nick, std::u16string_view text, std::string& error) {
  net::Writer body;
  body.text32(text);
  const net::Bytes package = make_package(net::tag::kMessage, body.data());
  bool sent = false;
  for (const auto& [id, p] : impl_->players) {
    // A star reaches everyone connected, in the game or not.
    if (p.connection == 0 || (nick != "*" && net::utf16_to_utf8(p.nick) != nick)) continue;
    transport_.send(p.connection, package);
    sent = true;
  }
  if (!sent) error = nick == "*" ? "nobody is connected" : "no player " + nick + " connected";
  return sent;
}

std::vector<PlayerRow> GameServer::list_players() const {
  std::vector<PlayerRow> rows;
  for (const auto& [id, p] : impl_->players) {
    PlayerRow row{id, nick_for_log(p.nick), p.address, p.connection != 0, p.in_game, p.console, {}, {}};
    for (const auto& [train_id, t] : impl_->trains)
      if (t.owner == id) row.trains.push_back(train_id);
    row.camera = camera_text(*impl_, p);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::size_t GameServer::train_count() const { return impl_->trains.size(); }

}  // namespace tarvelo::server
