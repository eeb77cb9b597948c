// The dispatch of received packages and the world request.

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"

namespace tarvelo::server {

void GameServer::on_message(std::uint32_t connection, std::uint16_t tag, net::ByteView body) {
  const auto pending = impl_->pending.find(connection);
  if (pending != impl_->pending.end()) {
    const std::string address = std::move(pending->second.address);
    impl_->pending.erase(pending);
    handle_login(connection, tag, body, address);
    return;
  }
  Player* sender = find_player_by_connection(connection);
  if (!sender || !check_flood(*sender, tag)) return;
  if (tag == net::tag::kSnapshot) return handle_world_request(*sender);
  if (!sender->in_game) return;
  handle_game_message(*sender, connection, tag, body);
}

void GameServer::handle_world_request(Player& sender) {
  bool owns = false;
  for (const auto& [id, t] : impl_->trains) owns = owns || t.owner == sender.id;
  if (sender.in_game || (!owns && !sender.had_world && !sender.console)) {
    send_to_player(sender, make_package(kSnapshotAgain, {}));
    return;
  }
  net::Snapshot world;
  world.started = world.ended = true;
  world.time = static_cast<float>(time_of_day_);
  for (const auto& [id, t] : impl_->trains) {
    net::TrainRecord record = t.record;
    if (t.owner == sender.id)
      record.assignment = net::TrainAssignment{true, t.number, record.train_class, record.kind};
    world.trains.push_back(std::move(record));
  }
  if (paused_) world.pause = 1;
  send_to_player(sender, net::write_snapshot(world));
  sender.in_game = sender.had_world = true;
  impl_->log("user " + nick_for_log(sender.nick) + " got the world: " + std::to_string(world.trains.size()) +
             " trains");
}

}  // namespace tarvelo::server
