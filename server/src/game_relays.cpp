// The game messages of a player in the game: which handler takes each tag, the plain relays, the
// near relay of car and sound messages, player positions and state requests.

#include <cmath>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"

namespace tarvelo::server {
namespace {

constexpr double kNearRelayMetres = 3000.0;
constexpr double kStateRequestWindow = 15.0;
constexpr std::size_t kPlayerPosKept = 44;
constexpr std::size_t kNickUnits = 42;

bool is_near_relayed(std::uint16_t tag) {
  return tag == net::tag::kCarLight || tag == net::tag::kSoundTrigger || tag == net::tag::kSoundState ||
         tag == net::tag::kCarState || tag == net::tag::kSoundValues;
}

// Bodies the server does not read: it keeps nothing of them and relays them as they came.
bool is_plain_relay(std::uint16_t tag) {
  return tag == net::tag::kJointAction || tag == net::tag::kObjectState || tag == net::tag::kObjectSound ||
         tag == net::tag::kCarAction;
}

std::optional<std::uint32_t> leading_train(net::ByteView body) {
  net::Reader r(body);
  const std::uint32_t train = r.u32();
  return r.ok() ? std::optional(train) : std::nullopt;
}

}  // namespace

void GameServer::relay(std::uint16_t tag, net::ByteView body, std::uint32_t player_id) {
  broadcast_except(make_package(tag, body), player_id);
}

void GameServer::handle_game_message(Player& sender, std::uint32_t connection, std::uint16_t tag,
                                     net::ByteView body) {
  if (tag == net::tag::kConsoleCommand || tag == net::tag::kConsolePlace ||
      (sender.console && (tag == net::tag::kRouteLeft || tag == net::tag::kJunction))) {
    if (sender.console) handle_console_request(sender, tag, body);
    return;
  }
  if (!fits_layout(tag, body)) return;
  if (is_near_relayed(tag)) return near_relay(sender, tag, body);
  if (is_plain_relay(tag)) return relay_unread(sender, tag, body);
  switch (tag) {
    case net::tag::kTrainPos:
      return handle_train_pos(sender, body);
    case net::tag::kTrainStands:
      return handle_train_stands(sender, body);
    case net::tag::kJunction:
    case net::tag::kJunctionRequest:
      return handle_junction_request(sender, body);
    case net::tag::kJunctions: {
      // Each nested junction counts and is handled as a message of its own.
      net::Reader r(body);
      while (r.remaining() >= 6) {
        const net::PackageRef nested = r.package();
        if (!r.ok()) break;
        if (nested.tag == net::tag::kJunction) on_message(connection, nested.tag, nested.body);
      }
      return;
    }
    case net::tag::kUncouple:
      return handle_uncouple(sender, body);
    case net::tag::kCouple:
      return handle_couple(sender, body);
    case net::tag::kStateRequest:
      return handle_state_request(sender, body);
    case net::tag::kPlayerPos:
      return handle_player_pos(sender, body);
    case net::tag::kDerail: {
      const auto id = leading_train(body);
      TrainEntry* train = id ? impl_->find_train(*id) : nullptr;
      if (!train) return;
      if (train->owner != sender.id) return impl_->refuse_sender(sender, tag, *id);
      train->record.derail.emplace(body.begin(), body.end());
      return relay(tag, body, sender.id);
    }
    case net::tag::kCarCargo: {
      net::Reader r(body);
      const std::uint32_t id = r.u32();
      const std::uint32_t car = r.u32();
      // Only the driver loads his train: a body taken from anybody would rewrite the loads of
      // another player's train for everyone and for every later world.
      TrainEntry* train = r.ok() ? impl_->find_train(id) : nullptr;
      if (!train) return;
      if (train->owner != sender.id) return impl_->refuse_sender(sender, tag, id);
      // One body per car the train has: any other index would grow every later world without end.
      if (car < train->record.cars.size()) {
        std::erase_if(train->record.car_cargo,
                      [&](const net::Bytes& kept) { return cargo_car(kept) == car; });
        train->record.car_cargo.emplace_back(body.begin(), body.end());
      }
      return relay(tag, body, sender.id);
    }
    case net::tag::kTrainWake: {
      const auto id = leading_train(body);
      TrainEntry* train = id ? impl_->find_train(*id) : nullptr;
      if (!train) return;
      // A train nobody drives is woken by whoever runs into it; a driven one only by its driver.
      if (train->owner != 0 && train->owner != sender.id) return impl_->refuse_sender(sender, tag, *id);
      if (train->record.kind == net::kKindStatic) {
        train->record.kind = net::kKindLoose;
        broadcast(make_train_info(train->record, train->number));
      }
      return relay(tag, body, sender.id);
    }
    default:
      return;
  }
}

void GameServer::relay_unread(const Player& sender, std::uint16_t tag, net::ByteView body) {
  const net::Bytes package = make_package(tag, body);
  for (auto& [id, p] : impl_->players) {
    if (id == sender.id || !p.in_game || p.connection == 0) continue;
    if (impl_->now - p.unread_window_start >= kUnreadRelayWindow) {
      p.unread_window_start = impl_->now;
      p.unread_bytes = 0;
    }
    if (p.unread_bytes + package.size() > kUnreadRelayBytes) continue;
    p.unread_bytes += package.size();
    transport_.send(p.connection, package);
  }
}

void GameServer::near_relay(const Player& sender, std::uint16_t tag, net::ByteView body) {
  const auto id = leading_train(body);
  const TrainEntry* train = id ? impl_->find_train(*id) : nullptr;
  // Only the driver speaks for a train's cars and sounds.
  if (!train) return;
  if (train->owner != sender.id) return impl_->refuse_sender(sender, tag, *id);
  const auto where = impl_->train_world_position(*train);
  const net::Bytes package = make_package(tag, body);
  for (const auto& [pid, p] : impl_->players) {
    if (pid == sender.id || !p.in_game || p.connection == 0) continue;
    const auto window = impl_->state_requests.find({*id, pid});
    const bool asked = window != impl_->state_requests.end() && window->second >= impl_->now;
    if (!asked && where) {
      if (const auto camera = player_camera_position(p);
          camera && std::hypot((*where)[0] - (*camera)[0], (*where)[1] - (*camera)[1]) > kNearRelayMetres)
        continue;
    }
    transport_.send(p.connection, package);
  }
}

void GameServer::handle_state_request(Player& sender, net::ByteView body) {
  net::Reader r(body);
  r.u32();
  const std::uint32_t id = r.u32();
  const TrainEntry* train = r.ok() ? impl_->find_train(id) : nullptr;
  if (!train || train->owner == 0) return;
  const auto driver = impl_->players.find(train->owner);
  if (driver == impl_->players.end() || !driver->second.in_game || driver->second.connection == 0) return;
  send_to_player(driver->second, make_package(net::tag::kStateRequest, body));
  impl_->purge_state_requests();
  impl_->state_requests[{id, sender.id}] = impl_->now + kStateRequestWindow;
}

void GameServer::handle_player_pos(Player& sender, net::ByteView body) {
  if (body.size() < kPlayerPosKept) return;
  sender.last_position.emplace(body.begin(), body.begin() + kPlayerPosKept);
  net::Writer w;
  w.reserve(6 + 128);
  w.begin_package(net::tag::kPlayerPos);
  w.u32(sender.id);
  w.bytes(body.subspan(4, kPlayerPosKept - 4));
  for (std::size_t i = 0; i < kNickUnits; ++i) w.u16(i < sender.nick.size() ? sender.nick[i] : 0);
  w.end_package();
  broadcast_except(w.take(), sender.id);
}

}  // namespace tarvelo::server
