// The messages in which drivers report their trains: positions, stands, cuts and couplings.

#include <cmath>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/traffic/remote_path.h"

namespace tarvelo::server {
namespace {

constexpr float kRunningSpeed = 0.01f;
constexpr double kCouplingReach = 50.0;

bool has_cars(const TrainEntry& entry) { return entry.train && !entry.train->cars().empty(); }

// Where a train's coupling end lies, facing the way a search towards the other train starts.
std::optional<simulation::TrackLocation> coupling_end(const simulation::Train& train, bool front, bool turn) {
  const auto end = front ? train.front() : train.rear();
  if (!end || !end->network) return std::nullopt;
  simulation::TrackLocation at{end->node, end->offset, end->forward};
  return turn ? simulation::turned_round(at) : at;
}

}  // namespace

void GameServer::handle_train_pos(Player& sender, net::ByteView body) {
  const auto message = net::decode_train_pos(body);
  if (!message) return;
  const net::TrainPosition& position = message->position;
  // Such a value would spread through the simulated train and every later report.
  if (!std::isfinite(position.speed) || !std::isfinite(position.motion) || !std::isfinite(position.offset))
    return;
  TrainEntry* train = impl_->find_train(message->train);
  if (!train || train->record.kind != net::kKindPlayer || train->owner != sender.id ||
      position.cars.size() != train->record.cars.size())
    return;
  train->record.position = position;
  train->record.forced = false;
  if (std::fabs(position.speed) > kRunningSpeed) {
    train->record.stands = false;
    train->record.state = 2;
    train->standing_since = -1;
  }
  train->position_time = impl_->now;
  impl_->apply_train_position(*train);
  relay(net::tag::kTrainPos, body, sender.id);
}

void GameServer::handle_train_stands(Player& sender, net::ByteView body) {
  const auto id = net::decode_train_stands(body);
  TrainEntry* train = id ? impl_->find_train(*id) : nullptr;
  if (!train || train->owner != sender.id) return;
  train->record.stands = true;
  if (train->record.position) train->record.position->speed = train->record.position->motion = 0;
  train->standing_since = impl_->now;
  if (has_cars(*train)) train->train->add_speed(-train->train->cars().front().speed);
  relay(net::tag::kTrainStands, body, sender.id);
  if (train->record.position) broadcast_except(make_train_pos_package(train->record), sender.id);
}

void GameServer::handle_uncouple(Player& sender, net::ByteView body) {
  const auto cut = net::decode_uncouple(body);
  TrainEntry* train = cut ? impl_->find_train(cut->train) : nullptr;
  if (!train || train->owner != sender.id || cut->car_index == 0 ||
      cut->car_index >= train->record.cars.size())
    return;
  auto [kept, leaving] = net::split_car_list(train->record.cars, cut->car_index, cut->front_leaves);
  TrainEntry part;
  part.record = train->record;
  part.record.id = impl_->free_train_id();
  part.record.cars = std::move(leaving);
  part.record.names.reset();
  part.record.car_cargo.clear();
  part.record.derail.reset();
  part.owner = train->owner;
  part.number = train->number;
  part.position_time = impl_->now;
  part.standing_since = -1;
  train->record.cars = std::move(kept);
  // The bodies of cars that are no longer the train's would outnumber its cars.
  std::erase_if(train->record.car_cargo, [count = train->record.cars.size()](const net::Bytes& kept) {
    const auto car = cargo_car(kept);
    return !car || *car >= count;
  });
  if (has_cars(*train)) {
    part.train = train->train->split(cut->car_index, false, false);
    if (cut->front_leaves && part.train) std::swap(part.train, train->train);
    for (TrainEntry* e : {train, &part})
      if (e->train)
        if (auto rear = simulation::snapshot_train_rear(*e->train)) e->record.position = std::move(rear);
  }
  const std::uint32_t id = part.record.id;
  TrainEntry& added = impl_->trains.emplace(id, std::move(part)).first->second;
  send_to_player(sender, make_train_id(cut->new_train, id));
  broadcast_except(make_package(net::tag::kUncouple,
                                net::encode_uncouple({cut->train, cut->car_index, id, cut->front_leaves})),
                   sender.id);
  if (added.record.position) broadcast_except(make_train_pos_package(added.record), sender.id);
  impl_->log("train " + std::to_string(cut->train) + " cut at car " + std::to_string(cut->car_index) +
             ": part " + std::to_string(id) + " (" + nick_for_log(sender.nick) + ")");
}

void GameServer::handle_couple(Player& sender, net::ByteView body) {
  const auto couple = net::decode_couple(body);
  if (!couple || couple->train == couple->other) return;
  TrainEntry* a = impl_->find_train(couple->train);
  TrainEntry* b = impl_->find_train(couple->other);
  if (!a || !b || (a->owner != sender.id && b->owner != sender.id)) return;
  std::optional<double> gap;
  if (has_cars(*a) && has_cars(*b)) {
    const auto from = coupling_end(*a->train, couple->at_front, !couple->at_front);
    const auto to = coupling_end(*b->train, couple->its_front, couple->its_front);
    if (from && to) {
      gap = simulation::find_way_either_direction(impl_->network, *from, *to, kCouplingReach);
      // Two trains on the track whose ends no way joins would merge across kilometres.
      if (!gap) return;
    }
  }
  const std::uint32_t b_driver = b->owner;
  const bool b_other_driver = b_driver != 0 && b_driver != a->owner;
  const auto b_player = impl_->players.find(b_driver);
  if (b_other_driver && b->record.kind == net::kKindPlayer && b_player != impl_->players.end())
    send_to_player(b_player->second,
                   make_train_assign(b->record.id, false, b->number, b->record.train_class, b->record.kind));
  a->record.cars = net::join_car_lists(a->record.cars, b->record.cars, couple->at_front, couple->its_front);
  if (has_cars(*a) && has_cars(*b)) {
    a->train->merge(*b->train, couple->at_front, couple->its_front, std::max(0.0, gap.value_or(0.0)));
    if (auto rear = simulation::snapshot_train_rear(*a->train)) a->record.position = std::move(rear);
  }
  impl_->routes.erase(couple->other);
  impl_->trains.erase(couple->other);
  broadcast_except(make_package(net::tag::kCouple, body), sender.id);
  if (b_other_driver && b_player != impl_->players.end())
    send_to_player(b_player->second, make_train_id(couple->other, couple->train));
  if (a->record.position && a->record.position->cars.size() == a->record.cars.size())
    broadcast_except(make_train_pos_package(a->record), sender.id);
  impl_->log("train " + std::to_string(couple->train) + " took in train " + std::to_string(couple->other) +
             " (" + nick_for_log(sender.nick) + ")");
}

}  // namespace tarvelo::server
