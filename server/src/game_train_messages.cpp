// The messages in which drivers report their trains: positions, stands, cuts and couplings.

#include <cmath>
#include <cstdio>

#include "game_server_impl.h"
#include "tarvelo/core/speed_units.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/traffic/remote_path.h"
#include "tarvelo/simulation/trains/train_contacts.h"

namespace tarvelo::server {
namespace {

// Both directions count, as the speed's absolute value is compared. A report at or below this
// leaves the stands flag as it was, so a train that barely creeps does not end its stand.
constexpr float kRunningSpeed = 0.01f;
// In metres. The log text in handle_couple spells out the 50, so the two have to change together.
constexpr double kCouplingReach = 50.0;
// Faster than this two players' trains meet as a collision and stay two trains: their buffers take
// the blow on both screens.
constexpr double kMostCouplingSpeed = core::metres_per_second_of(10.0);

// Guards the calls to cars().front() and cars().back(), which are undefined on an empty list. An
// entry can have a record and no simulated train.
bool has_cars(const TrainEntry& entry) { return entry.train && !entry.train->cars().empty(); }

// How fast the two coupling ends close on each other, from the simulated trains.
double closing_speed(const simulation::Train& a, bool at_front, const simulation::Train& b, bool its_front) {
  // Speed counts as positive towards the train's front, so it is turned round for the rear end to
  // give the speed outwards. A's front at 3 m/s behind B's rear at 1 m/s closes at 3 - 1 = 2 m/s;
  // front to front they close at 4. Ends that part give a negative sum.
  const auto end_speed = [](const simulation::Train& t, bool front) {
    const double v = front ? t.cars().front().speed : t.cars().back().speed;
    return front ? v : -v;
  };
  return end_speed(a, at_front) + end_speed(b, its_front);
}

// A's cargo bodies and B's under the indices that their cars have in A after the couple (the car
// order of net::join_car_lists).
void take_cargo(TrainEntry& a, TrainEntry& b, bool at_front, bool its_front) {
  const auto ours = static_cast<std::uint32_t>(a.record.cars.size());
  const auto theirs = static_cast<std::uint32_t>(b.record.cars.size());
  // When like ends meet, B's order is reversed. With A of 4 cars and B of 3 meeting front to
  // front, B goes ahead: its car 0 becomes 3 - 1 - 0 = 2, and A's car 1 becomes 3 + 1 = 4.
  const bool turned = at_front == its_front;
  std::vector<net::Bytes> cargo;
  for (const net::Bytes& kept : a.record.car_cargo)
    if (const auto car = cargo_car(kept); car && *car < ours)
      cargo.push_back(cargo_moved(kept, a.record.id, at_front ? theirs + *car : *car));
  for (const net::Bytes& kept : b.record.car_cargo)
    if (const auto car = cargo_car(kept); car && *car < theirs) {
      const std::uint32_t in_copy = turned ? theirs - 1 - *car : *car;
      cargo.push_back(cargo_moved(kept, a.record.id, at_front ? in_copy : ours + in_copy));
    }
  a.record.car_cargo = std::move(cargo);
}

}  // namespace

// The checks come before any change to the record, so a report that fails one leaves position,
// time and simulated train as they were. An accepted report goes to the other players in the
// sender's own bytes.
void GameServer::handle_train_pos(Player& sender, net::ByteView body) {
  const auto message = net::decode_train_pos(body);
  if (!message) return;
  const net::TrainPosition& position = message->position;
  // Such a value would spread through the simulated train and every later report.
  if (!std::isfinite(position.speed) || !std::isfinite(position.motion) || !std::isfinite(position.offset))
    return;
  TrainEntry* train = impl_->find_train(message->train);
  if (!train) return;
  if (train->owner != sender.id) return impl_->refuse_sender(sender, net::tag::kTrainPos, message->train);
  // A report with another car count, such as one made before a cut or couple took effect here,
  // does not fit the record and is dropped.
  if (train->record.kind != net::kKindPlayer || position.cars.size() != train->record.cars.size()) return;
  // A report that jumps would put the train anywhere, onto another's too, and a couple there.
  if (const std::string refusal = impl_->position_refusal(*train, position); !refusal.empty()) {
    // Logs the first of a run of refused reports; the next accepted one clears the flag, so a
    // later run is logged again.
    if (!train->refusal_logged)
      impl_->log("train " + std::to_string(message->train) + " position refused: " + refusal + " (" +
                 nick_for_log(sender.nick) + ")");
    train->refusal_logged = true;
    // The last accepted position and its time stay, so the distance that position_refusal allows
    // grows with the wait and a train can be taken up again.
    return;
  }
  train->refusal_logged = false;
  train->record.position = position;
  train->record.forced = false;
  // Movement ends the stand; -1 in standing_since means that the train is not standing.
  if (std::fabs(position.speed) > kRunningSpeed) {
    train->record.stands = false;
    train->record.state = 2;
    train->standing_since = -1;
  }
  // Written after position_refusal has run, as that measures the time since the previous report
  // from this field.
  train->position_time = impl_->now;
  impl_->apply_train_position(*train);
  relay(net::tag::kTrainPos, body, sender.id);
}

// A stand is kept in three places that must agree: the record's flag and speeds, the time it
// began, and the simulated train.
void GameServer::handle_train_stands(Player& sender, net::ByteView body) {
  const auto id = net::decode_train_stands(body);
  TrainEntry* train = id ? impl_->find_train(*id) : nullptr;
  if (!train) return;
  if (train->owner != sender.id) return impl_->refuse_sender(sender, net::tag::kTrainStands, *id);
  train->record.stands = true;
  if (train->record.position) train->record.position->speed = train->record.position->motion = 0;
  train->standing_since = impl_->now;
  // add_speed takes a change, not a target: a front car at 0.3 m/s gets -0.3.
  if (has_cars(*train)) train->train->add_speed(-train->train->cars().front().speed);
  relay(net::tag::kTrainStands, body, sender.id);
  // The others also get the position with its zeroed speeds. Without a stored position the package
  // would carry a default one, hence the check.
  if (train->record.position) broadcast_except(make_train_pos_package(train->record), sender.id);
}

// The kept half stays under the old id, and the leaving half becomes a new entry with the same
// owner and number. Records, cargo and simulated cars are all divided at the same car index.
void GameServer::handle_uncouple(Player& sender, net::ByteView body) {
  const auto cut = net::decode_uncouple(body);
  TrainEntry* train = cut ? impl_->find_train(cut->train) : nullptr;
  if (!train) return;
  if (train->owner != sender.id) return impl_->refuse_sender(sender, net::tag::kUncouple, cut->train);
  // Both halves need at least one car: a train of 5 can be cut at 1 to 4.
  if (cut->car_index == 0 || cut->car_index >= train->record.cars.size()) return;
  auto [kept, leaving] = net::split_car_list(std::span<const net::TrainCar>(train->record.cars),
                                             cut->car_index, cut->front_leaves);
  TrainEntry part;
  // The part starts as a copy, and whatever belongs to the old train alone is then replaced or
  // reset.
  part.record = train->record;
  part.record.id = impl_->free_train_id();
  part.record.cars = std::move(leaving);
  part.record.names.reset();
  part.record.derail.reset();
  part.owner = train->owner;
  part.number = train->number;
  part.position_time = impl_->now;
  part.standing_since = -1;
  train->record.cars = std::move(kept);
  // Each cargo body goes with its car, under the index that the car has in its new train.
  std::vector<net::Bytes> cargo = std::move(train->record.car_cargo);
  // A moved-from vector has no promised contents, and the part still holds the list copied with
  // its record. Both are emptied before they are filled again.
  train->record.car_cargo.clear();
  part.record.car_cargo.clear();
  const std::uint32_t count = static_cast<std::uint32_t>(train->record.cars.size() + part.record.cars.size());
  for (const net::Bytes& cargo_body : cargo) {
    const auto car = cargo_car(cargo_body);
    if (!car || *car >= count) continue;
    // Cut a train of 5 at 2: car 3 has index 3 - 2 = 1 in its half. It goes to the part if the
    // rear leaves and stays if front_leaves is set, while cars 0 and 1 do the opposite and keep
    // their indices.
    const bool stays = (*car < cut->car_index) != cut->front_leaves;
    const std::uint32_t index = *car >= cut->car_index ? *car - cut->car_index : *car;
    TrainEntry& holder = stays ? *train : part;
    holder.record.car_cargo.push_back(cargo_moved(cargo_body, holder.record.id, index));
  }
  if (has_cars(*train)) {
    // The half split off here is the rear one. If the front leaves, the two are swapped so that
    // each entry's simulated cars match its record.
    part.train = train->train->split(cut->car_index, false, false);
    if (cut->front_leaves && part.train) std::swap(part.train, train->train);
    for (TrainEntry* e : {train, &part})
      if (e->train)
        if (auto rear = simulation::snapshot_train_rear(*e->train)) e->record.position = std::move(rear);
  }
  // Read before part is moved into the map.
  const std::uint32_t id = part.record.id;
  TrainEntry& added = impl_->trains.emplace(id, std::move(part)).first->second;
  // The sender has already named the new part by cut->new_train and learns here which id replaces
  // it. The others get the cut with the final id at once.
  send_to_player(sender, make_train_id(cut->new_train, id));
  broadcast_except(make_package(net::tag::kUncouple,
                                net::encode_uncouple({cut->train, cut->car_index, id, cut->front_leaves})),
                   sender.id);
  if (added.record.position) broadcast_except(make_train_pos_package(added.record), sender.id);
  impl_->log("train " + std::to_string(cut->train) + " cut at car " + std::to_string(cut->car_index) +
             ": part " + std::to_string(id) + " (" + nick_for_log(sender.nick) + ")");
}

// Train A keeps its id and takes in B, whose entry is erased. The refusals all come before the
// first change, so a refused couple leaves both trains whole.
void GameServer::handle_couple(Player& sender, net::ByteView body) {
  const auto couple = net::decode_couple(body);
  // A train coupled to itself would be erased at the end as its own partner.
  if (!couple || couple->train == couple->other) return;
  TrainEntry* a = impl_->find_train(couple->train);
  TrainEntry* b = impl_->find_train(couple->other);
  if (!a || !b) return;
  // Owning either of the two trains is enough.
  if (a->owner != sender.id && b->owner != sender.id)
    return impl_->refuse_sender(sender, net::tag::kCouple, couple->train);
  std::optional<double> gap;
  // A couple of two trains of one driver is already made on his screen; one with another's train
  // waits there for this answer.
  const bool one_driver = a->owner == sender.id && b->owner == sender.id;
  if (!one_driver && has_cars(*a) && has_cars(*b)) {
    const double closing = closing_speed(*a->train, couple->at_front, *b->train, couple->its_front);
    // Ends that meet at 2 and 1 m/s close at 3 m/s, about 11 km/h, and are refused.
    if (closing > kMostCouplingSpeed) {
      char speed[32];
      std::snprintf(speed, sizeof speed, "%.0f", core::kmh_of(double(closing)));
      impl_->log("train " + std::to_string(couple->train) + " did not take in train " +
                 std::to_string(couple->other) + ": they met at " + speed + " km/h (" +
                 nick_for_log(sender.nick) + ")");
      return;
    }
  }
  if (has_cars(*a) && has_cars(*b)) {
    // If coupling_ends gives nothing, no distance is checked and the couple goes on with a gap of
    // 0.
    if (const auto ends =
            simulation::coupling_ends(*a->train, couple->at_front, *b->train, couple->its_front)) {
      gap = simulation::find_way_either_direction(impl_->network, ends->first, ends->second, kCouplingReach);
      // Two trains on the track whose ends no way joins would merge across kilometres.
      if (!gap) {
        impl_->log("train " + std::to_string(couple->train) + " did not take in train " +
                   std::to_string(couple->other) + ": no way of 50 m joins them (" +
                   nick_for_log(sender.nick) + ")");
        return;
      }
    }
  }
  // Copied because B's entry is gone by the time its driver gets the new id. Owner 0 means no
  // driver.
  const std::uint32_t b_driver = b->owner;
  const bool b_other_driver = b_driver != 0 && b_driver != a->owner;
  const auto b_player = impl_->players.find(b_driver);
  if (b_other_driver && b->record.kind == net::kKindPlayer && b_player != impl_->players.end())
    send_to_player(b_player->second,
                   make_train_assign(b->record.id, false, b->number, b->record.train_class, b->record.kind));
  // Must stay ahead of the join below, which changes A's car count.
  take_cargo(*a, *b, couple->at_front, couple->its_front);
  a->record.cars = net::join_car_lists(std::span<const net::TrainCar>(a->record.cars),
                                       std::span<const net::TrainCar>(b->record.cars), couple->at_front,
                                       couple->its_front);
  if (has_cars(*a) && has_cars(*b)) {
    // A negative gap, from ends that already overlap, and an unmeasured one both count as 0.
    a->train->merge(*b->train, couple->at_front, couple->its_front, std::max(0.0, gap.value_or(0.0)));
    if (auto rear = simulation::snapshot_train_rear(*a->train)) a->record.position = std::move(rear);
  }
  impl_->routes.erase(couple->other);
  // From here b points at an erased entry and must not be used.
  impl_->trains.erase(couple->other);
  // The sender too: his screen joins the trains on this answer.
  broadcast(make_package(net::tag::kCouple, body));
  if (b_other_driver && b_player != impl_->players.end())
    send_to_player(b_player->second, make_train_id(couple->other, couple->train));
  // If no new snapshot was taken, the old position still has A's former car count, and it is not
  // sent.
  if (a->record.position && a->record.position->cars.size() == a->record.cars.size())
    broadcast_except(make_train_pos_package(a->record), sender.id);
  impl_->log("train " + std::to_string(couple->train) + " took in train " + std::to_string(couple->other) +
             " (" + nick_for_log(sender.nick) + ")");
  // Comes last, after the final use of the b_player iterator.
  if (b_other_driver) impl_->forget_if_unneeded(b_driver);
}

}  // namespace tarvelo::server
