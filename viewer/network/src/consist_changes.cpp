// Trains coupled, cut and renamed by the server: other players' trains, and another player's
// train that joins ours on the server's answer.
#include <algorithm>
#include <span>

#include "net_client_impl.h"
#include "tarvelo/simulation/traffic/remote_path.h"
#include "tarvelo/simulation/trains/train_contacts.h"
#include "tarvelo/viewer/shell/text/text_table.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

// As far as the server looks for the way between two coupling ends.
constexpr double kCoupleReach = 50.0;

// Off the local track until its next position puts it back with the cars it has now.
void leave_local_track(NetClient::RemoteTrain& train, TrainView& view) {
  if (train.local_train != 0) view.remove_network_train(train.local_train);
  train.local_train = 0;
  train.motion = simulation::RemotePath{};
  train.car_count_noted = false;
  train.pantographs.clear();
  train.record.position.reset();
}

}  // namespace

// The server's answer to our ask: another player's train B joins our train A here, where both
// stand on the local track; else B leaves the local track and A takes its cars in the record.
void NetClient::join_into_own_train(const net::Couple& message, TrainView& view) {
  Impl& s = *impl_;
  const auto a = s.own_trains.find(message.train);
  const auto b = s.remote_trains.find(message.other);
  if (a == s.own_trains.end() || b == s.remote_trains.end()) return;
  s.couples_asked.erase({message.train, message.other});
  OwnTrain& ours = a->second;
  const std::vector<net::TrainCar> theirs(b->second.record.cars.begin(), b->second.record.cars.end());
  const std::uint64_t their_local = b->second.local_train;
  simulation::Train* at = ours.local_train ? view.find_train(ours.local_train) : nullptr;
  simulation::Train* bt = their_local ? view.find_train(their_local) : nullptr;
  bool joined = false;
  if (at && bt && view.network()) {
    const auto ends = simulation::coupling_ends(*at, message.at_front, *bt, message.its_front);
    const std::optional<double> gap =
        ends ? simulation::find_way_either_direction(*view.network(), ends->first, ends->second, kCoupleReach)
             : std::nullopt;
    if (gap && at->merge(*bt, message.at_front, message.its_front, std::max(0.0, *gap))) {
      const std::size_t unit =
          view.couple_units(at, bt, message.at_front, message.at_front == message.its_front);
      // Told to the server already: this is its answer.
      view.forget_coupling_of(at->id());
      joined = unit < view.units().size();
      if (joined)
        view.show_status(trf("coupled: %zu cars; the hoses and cocks by hand (the car menu at the joint)",
                             view.units()[unit].cars.size()));
    }
  }
  if (!joined && their_local != 0) view.remove_network_train(their_local);
  s.remote_trains.erase(b);
  ours.record.cars = net::PooledList<net::TrainCar>(net::join_car_lists(
      std::span<const net::TrainCar>(ours.record.cars), theirs, message.at_front, message.its_front));
  ours.sent_once = false;
  if (joined) {
    say("our train " + std::to_string(message.train) + " took train " + std::to_string(message.other) +
        " in: " + std::to_string(ours.record.cars.size()) + " cars");
    return;
  }
  // Nothing here to join it to: our train waits off the local track for the server's place.
  take_own_train_off(ours, view);
  say("our train " + std::to_string(message.train) + " took train " + std::to_string(message.other) +
      " in on the server: " + std::to_string(ours.record.cars.size()) + " cars, off the track here");
}

void NetClient::apply_couple(const net::Couple& message, TrainView& view) {
  Impl& s = *impl_;
  if (message.other == message.train) return;
  if (s.own_trains.count(message.train)) return join_into_own_train(message, view);
  const auto a = s.remote_trains.find(message.train);
  if (a == s.remote_trains.end()) return;
  std::vector<net::TrainCar> theirs;
  if (const auto b = s.remote_trains.find(message.other); b != s.remote_trains.end()) {
    theirs.assign(b->second.record.cars.begin(), b->second.record.cars.end());
    if (b->second.local_train != 0) view.remove_network_train(b->second.local_train);
    s.remote_trains.erase(b);
  } else if (const auto own = s.own_trains.find(message.other); own != s.own_trains.end()) {
    theirs.assign(own->second.record.cars.begin(), own->second.record.cars.end());
    take_own_train_off(own->second, view);
    s.own_trains.erase(own);
  } else {
    return;
  }
  RemoteTrain& train = a->second;
  const std::vector<net::TrainCar> ours(train.record.cars.begin(), train.record.cars.end());
  const std::vector<net::TrainCar> joined =
      net::join_car_lists(ours, theirs, message.at_front, message.its_front);
  train.record.cars = net::PooledList<net::TrainCar>(joined);
  leave_local_track(train, view);
  say("train " + std::to_string(message.train) + " took train " + std::to_string(message.other) +
      " in: " + std::to_string(train.record.cars.size()) + " cars");
}

void NetClient::apply_uncouple(const net::Uncouple& message, TrainView& view) {
  Impl& s = *impl_;
  const auto it = s.remote_trains.find(message.train);
  if (it == s.remote_trains.end() || message.new_train == message.train) return;
  const std::vector<net::TrainCar> cars(it->second.record.cars.begin(), it->second.record.cars.end());
  auto [staying, part] = net::split_car_list(cars, message.car_index, message.front_leaves);

  RemoteTrain cut;
  cut.record = it->second.record;
  cut.record.id = message.new_train;
  cut.record.cars = net::PooledList<net::TrainCar>(part);
  cut.record.position.reset();
  if (const auto old = s.remote_trains.find(message.new_train); old != s.remote_trains.end()) {
    if (old->second.local_train != 0) view.remove_network_train(old->second.local_train);
    s.remote_trains.erase(old);
  }
  // The map may have moved nothing, but the entry is found again to be sure.
  RemoteTrain& train = s.remote_trains.at(message.train);
  train.record.cars = net::PooledList<net::TrainCar>(staying);
  leave_local_track(train, view);
  s.remote_trains[message.new_train] = std::move(cut);
  say("train " + std::to_string(message.train) + " cut before car " + std::to_string(message.car_index) +
      ": the part is train " + std::to_string(message.new_train) + " (" + std::to_string(part.size()) +
      " cars)");
}

void NetClient::apply_train_id(const net::TrainIdChange& message) {
  Impl& s = *impl_;
  if (message.old_id == message.new_id) return;
  if (auto own = s.own_trains.extract(message.old_id)) {
    own.key() = message.new_id;
    own.mapped().record.id = message.new_id;
    own.mapped().sent_once = false;
    s.own_trains.insert_or_assign(message.new_id, std::move(own.mapped()));
    say("our train " + std::to_string(message.old_id) + " is train " + std::to_string(message.new_id) +
        " on the server");
    return;
  }
  if (auto remote = s.remote_trains.extract(message.old_id)) {
    remote.mapped().record.id = message.new_id;
    s.remote_trains.insert_or_assign(message.new_id, std::move(remote.mapped()));
  }
}

}  // namespace tarvelo::viewer
