// The dispatch of received packages and the world request.

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"

namespace tarvelo::server {
namespace {

// Another player as the world shows it: its id, what its last position said, its nick.
net::PlayerRecord player_record(const Player& p) {
  // The optional is dereferenced and cut without a check, so the caller must make sure a position
  // of at least 44 bytes is kept: 4 skipped here, then 40 read.
  net::Reader r(net::ByteView(*p.last_position).subspan(4, 40));
  net::PlayerRecord out;
  out.id = p.id;
  out.train = r.u32();
  out.value_a = r.u32();
  out.tile = r.u32();
  out.x = r.f32();
  out.y = r.f32();
  out.z = r.f32();
  out.value_b = r.u32();
  for (float& v : out.values) v = r.f32();
  // Each UTF-16 unit goes out low byte first, so 0x0141 becomes 0x41, 0x01. A nick longer than 15
  // units is cut.
  for (std::size_t i = 0; i < p.nick.size() && i < 15; ++i) {
    out.name[2 * i] = static_cast<std::uint8_t>(p.nick[i] & 0xFF);
    out.name[2 * i + 1] = static_cast<std::uint8_t>(p.nick[i] >> 8);
  }
  return out;
}

}  // namespace

void GameServer::on_message(std::uint32_t connection, std::uint16_t tag, net::ByteView body) {
  const auto pending = impl_->pending.find(connection);
  if (pending != impl_->pending.end()) {
    // The address is moved out before the erase destroys the entry. Erasing before the login means
    // a connection gets one login attempt here, whatever tag its first message has.
    const std::string address = std::move(pending->second.address);
    impl_->pending.erase(pending);
    handle_login(connection, tag, body, address);
    return;
  }
  if (impl_->flooded.contains(connection)) return;
  Player* sender = find_player_by_connection(connection);
  if (!sender || !check_flood(*sender, tag, body.size())) return;
  // This is the one request taken from a player outside the game, because handling it is what sets
  // in_game.
  if (tag == net::tag::kSnapshot) return handle_world_request(*sender);
  if (!sender->in_game) return;
  handle_game_message(*sender, connection, tag, body);
}

void GameServer::handle_world_request(Player& sender) {
  bool owns = false;
  for (const auto& [id, t] : impl_->trains) owns = owns || t.owner == sender.id;
  // Once had_world is set, a player outside the game gets the world again even without owning a
  // train.
  if (sender.in_game || (!owns && !sender.had_world && !sender.console)) {
    send_to_player(sender, make_package(kSnapshotAgain, {}));
    return;
  }
  net::Snapshot world;
  world.started = world.ended = true;
  world.time = static_cast<float>(time_of_day_);
  world.junctions = impl_->junction_states();
  world.signal_heads = impl_->signal_states();
  for (const auto& [id, t] : impl_->trains) {
    // Works on a copy, so the assignment reaches the owner's snapshot but not the stored record.
    net::TrainRecord record = t.record;
    if (t.owner == sender.id)
      record.assignment = net::TrainAssignment{true, t.number, record.train_class, record.kind};
    world.trains.push_back(std::move(record));
  }
  for (const auto& [id, p] : impl_->players)
    if (id != sender.id && p.in_game && p.connection != 0 && p.last_position && p.last_position->size() >= 44)
      world.players.push_back(player_record(p));
  if (paused_) world.pause = 1;
  send_to_player(sender, net::write_snapshot(world));
  // Set after the snapshot is sent: the relays skip players who are not in_game, so their messages
  // start only behind the world.
  sender.in_game = sender.had_world = true;
  impl_->log("user " + nick_for_log(sender.nick) + " got the world: " + std::to_string(world.trains.size()) +
             " trains");
}

}  // namespace tarvelo::server
