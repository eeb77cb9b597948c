// The dispatcher's trains: placing, giving to players, taking back, removing, the listings.

#include <cmath>
#include <cstdio>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/traffic/remote_path.h"

namespace tarvelo::server {
// Looks for either end of b along the length of a, measured from a's rear. If b covers a
// completely, neither of its ends lies within a and the answer is false, so a caller has to ask
// both ways round. A train with no end on the track overlaps nothing.
bool trains_overlap(const simulation::Train& a, const simulation::Train& b) {
  const auto a_rear = a.rear(), b_front = b.front(), b_rear = b.rear();
  if (!a_rear || !b_front || !b_rear || !a.network()) return false;
  const double length = a.length();
  for (const simulation::TrackTraveller* end : {&*b_front, &*b_rear}) {
    // The two trains may face opposite ways, so each end is looked for in both directions.
    for (const bool reversed : {false, true}) {
      simulation::TrackLocation target = location_of(*end);
      if (reversed) target.forward = !target.forward;
      const auto d =
          simulation::find_way_either_direction(*a.network(), location_of(*a_rear), target, length + 1);
      // For a 100 m train, ends from -0.5 to 100.5 m count as overlapping. Trains standing buffer
      // to buffer therefore count as well.
      if (d && *d >= -0.5 && *d <= length + 0.5) return true;
    }
  }
  return false;
}

// Everything that can fail happens before the entry joins the map, so a refused request leaves no
// train behind. The reason is then in error and the result is an empty PlacedTrain.
PlacedTrain GameServer::place_train(NewTrain request, std::string& error) {
  // The simulated cars and the cars sent to players are two lists of the same train and must be
  // equally long.
  if (request.cars.empty() || request.cars.size() != request.network_cars.size()) {
    error = "no cars";
    return {};
  }
  const std::uint32_t id = impl_->free_train_id();
  TrainEntry entry;
  net::TrainRecord& r = entry.record;
  r.id = id;
  r.kind = request.kind;
  r.train_class = request.train_class;
  r.top_speed = request.top_speed;
  r.state = request.state;
  r.cars = std::move(request.network_cars);
  r.value_c = 1.0f;
  r.value_d = 2.0f;
  if (!request.name.empty()) r.names = net::TrainNames{request.name, u""};
  entry.number = request.number;
  const simulation::TrainSettings settings{1, true, true, 0, 1, 1.0f, 0, false, false};
  auto train = std::make_unique<simulation::Train>(std::move(request.cars), settings);
  if (!train->put_on_track(&impl_->network, request.node, request.offset, request.direction != 0, &error))
    return {};
  // The new train is not in the map yet, so it is not compared with itself.
  for (const auto& [other_id, other] : impl_->trains) {
    if (!other.train || !on_track(*other.train)) continue;
    if (trains_overlap(*train, *other.train) || trains_overlap(*other.train, *train)) {
      // The train is given up on this path, so it lets go of the track that put_on_track gave it.
      train->release_track();
      error = "occupied by train " + std::to_string(other_id);
      return {};
    }
  }
  const auto position = simulation::snapshot_train_rear(*train);
  if (!position) {
    train->release_track();
    error = "the train could not be placed";
    return {};
  }
  r.position = *position;
  r.stands = true;
  // Gives position_refusal a starting time, so the driver's first report is already measured from
  // this place.
  entry.position_time = entry.standing_since = impl_->now;
  entry.train = std::move(train);
  // Built while entry is still whole, because the next line moves it away.
  const net::Bytes announcement = train_snapshot_message(entry);
  impl_->trains.emplace(id, std::move(entry));
  broadcast(announcement);
  impl_->log("train " + std::to_string(id) + " placed");
  return {id, true};
}

// Packs one train as a snapshot of its own. The assignment is cleared in the copy, not in the
// entry, so what goes to all players names no driver.
net::Bytes GameServer::train_snapshot_message(const TrainEntry& entry) const {
  net::Snapshot one;
  one.trains.push_back(entry.record);
  one.trains.back().assignment.reset();
  return net::write_snapshot(one);
}

// The former driver is told of the loss before the new one is told of the train. Giving a train to
// the player who already has it skips that first message.
bool GameServer::assign_train(std::uint32_t train, const std::string& nick, std::string& error) {
  TrainEntry* t = impl_->find_train(train);
  if (!t) {
    error = "no train " + std::to_string(train);
    return false;
  }
  Player* player = find_player_by_nick(net::utf8_to_utf16(nick));
  if (!player) {
    error = "no player " + nick + " (they get a train once they have logged in)";
    return false;
  }
  // Kind and owner are overwritten below but still needed afterwards, for the message to the
  // others and for letting go of the former driver.
  const std::uint16_t kind_before = t->record.kind;
  const std::uint32_t owner_before = t->owner;
  if (t->owner != 0 && t->owner != player->id) {
    const auto old = impl_->players.find(t->owner);
    if (old != impl_->players.end())
      send_to_player(old->second,
                     make_train_assign(train, false, t->number, t->record.train_class, kind_before));
  }
  t->owner = player->id;
  t->record.kind = 1;
  send_to_player(*player, make_train_assign(train, true, t->number, t->record.train_class, 1));
  // A change from one driver to another leaves the kind at 1, and the other players are sent
  // nothing.
  if (kind_before != 1) broadcast_except(make_train_info(t->record, t->number), player->id);
  impl_->log("train " + std::to_string(train) + " assigned to " + nick);
  if (owner_before != player->id) impl_->forget_if_unneeded(owner_before);
  return true;
}

// Also succeeds for a train without a driver: it is then set to stand under kind 0 and announced
// again.
bool GameServer::unassign_train(std::uint32_t train, std::string& error) {
  TrainEntry* t = impl_->find_train(train);
  if (!t) {
    error = "no train " + std::to_string(train);
    return false;
  }
  if (t->owner != 0) {
    const auto owner = impl_->players.find(t->owner);
    if (owner != impl_->players.end())
      send_to_player(owner->second,
                     make_train_assign(train, false, t->number, t->record.train_class, t->record.kind));
  }
  const std::uint32_t owner_before = t->owner;
  t->owner = 0;
  impl_->forget_if_unneeded(owner_before);
  t->record.kind = 0;
  t->record.stands = true;
  // A train that already stood keeps the time at which its stand began.
  if (t->standing_since < 0) t->standing_since = impl_->now;
  broadcast(make_train_info(t->record, t->number));
  return true;
}

// The driver is dealt with first, while the entry still exists for unassign_train to find.
// Simulated train, route and entry follow in that order, and the players hear of it last.
bool GameServer::remove_train(std::uint32_t train, std::string& error) {
  TrainEntry* t = impl_->find_train(train);
  if (!t) {
    error = "no train " + std::to_string(train);
    return false;
  }
  if (t->owner != 0) unassign_train(train, error);
  if (t->train) t->train->release_track();
  impl_->routes.erase(train);
  impl_->trains.erase(train);
  broadcast(make_package(net::tag::kTrainRemove, net::encode_train_remove({train, true})));
  return true;
}

// Lowest number from 101 that no train bears: with 101, 102 and 104 in use it gives 103. Numbers
// need not be unique, since a part cut off in handle_uncouple shares its train's number.
std::uint32_t GameServer::free_train_number() const {
  for (std::uint32_t n = 101;; ++n) {
    bool used = false;
    for (const auto& [id, t] : impl_->trains) used = used || t.number == n;
    if (!used) return n;
  }
}

std::vector<TrainRow> GameServer::list_trains() const {
  std::vector<TrainRow> rows;
  for (const auto& [id, t] : impl_->trains) {
    TrainRow row;
    row.id = id;
    row.number = t.number;
    const auto route = impl_->routes.find(id);
    row.route_junctions = route == impl_->routes.end() ? 0 : route->second.junctions.size();
    row.kind = t.record.kind;
    row.train_class = t.record.train_class;
    row.value = t.record.top_speed;
    const auto owner = impl_->players.find(t.owner);
    // The driver stays empty when the train has no owner or its owner is not among the players.
    if (t.owner != 0 && owner != impl_->players.end()) row.driver = net::utf16_to_utf8(owner->second.nick);
    row.cars = t.record.cars.size();
    row.on_track = t.train && !t.train->cars().empty();
    row.stands = t.record.stands;
    // Without a reported position, speed and place keep the defaults of TrainRow.
    if (t.record.position) {
      row.speed = t.record.position->speed;
      char place[64];
      std::snprintf(place, sizeof place, "node %u at %.1f m", t.record.position->node,
                    static_cast<double>(t.record.position->offset));
      row.place = place;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tarvelo::server
