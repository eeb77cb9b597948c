// Our trains cut and coupled here, told to the server; a cut part carries an id of its own until
// the server names it. A couple of ours with another player's train is asked of the server, which
// joins them or not.
#include <algorithm>
#include <iterator>

#include "net_client_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

// Brings our train records in line with the cuts and couplings the train view made, and tells the
// server. Cuts are handled first, then couplings, then asks, so a part cut in this frame can
// already be found when it couples. Cuts and couplings change the records here before they are
// sent; an ask changes no record, and the join waits for the server's answer. Records are found by
// local train id, where 0 marks a train off the track and must match none, or the first unplaced
// train would be taken.
std::map<std::uint32_t, NetClient::OwnTrain>::iterator own_of(
    std::map<std::uint32_t, NetClient::OwnTrain>& own, std::uint64_t local) {
  if (local == 0) return own.end();
  for (auto it = own.begin(); it != own.end(); ++it)
    if (it->second.local_train == local) return it;
  return own.end();
}

// A couple that the server did not answer is asked for again after this long, if the trains still
// meet as they would couple.
constexpr double kCoupleAskAgain = 2.0;

}  // namespace

void NetClient::send_consist_changes(TrainView& view) {
  Impl& s = *impl_;
  // All three lists are taken whether or not there is a connection. The records follow the local
  // trains in either case; only the sends are skipped.
  const std::vector<SplitRecord> splits = view.take_splits();
  const std::vector<CouplingRecord> couplings = view.take_couplings();
  const std::vector<CouplingRecord> asks = view.take_coupling_asks();

  for (const SplitRecord& cut : splits) {
    const auto it = own_of(s.own_trains, cut.old_train);
    if (it == s.own_trains.end()) continue;
    const std::uint32_t id = it->first;
    OwnTrain& own = it->second;
    const auto car = static_cast<std::uint32_t>(cut.car);
    // The same car index and flag go into the message below, and apply_uncouple divides a received
    // cut with the same function, so both sides agree on which cars keep the old id.
    auto [staying, part] =
        net::split_car_list(std::span<const net::TrainCar>(own.record.cars), car, cut.swapped != 0);

    // A stand-by key until apply_train_id swaps it: with the counter at 900 the part is kept as
    // 900, and a change from 900 to 12 moves it to 12.
    const std::uint32_t part_id = s.next_part_id++;
    OwnTrain cut_part;
    cut_part.record = own.record;
    cut_part.record.id = part_id;
    cut_part.record.cars = net::PooledList<net::TrainCar>(std::move(part));
    // The copied position belonged to the uncut train.
    cut_part.record.position.reset();
    cut_part.local_train = cut.second_part;

    own.record.cars = net::PooledList<net::TrainCar>(std::move(staying));
    own.local_train = cut.first_part;
    own.sent_once = false;
    const std::uint16_t train_class = own.record.train_class;
    s.own_trains.insert_or_assign(part_id, std::move(cut_part));
    mark_network_train(view, cut.second_part, train_class, true);

    if (s.connected())
      s.send(net::tag::kUncouple, net::encode_uncouple(net::Uncouple{id, car, part_id, cut.swapped != 0}));
    say("our train " + std::to_string(id) + " cut before car " + std::to_string(car) +
        ": the part waits for its id (" + std::to_string(part_id) + ")");
  }

  for (const CouplingRecord& coupling : couplings) {
    const auto it = own_of(s.own_trains, coupling.first);
    if (it == s.own_trains.end()) continue;
    const std::uint32_t id = it->first;
    std::uint32_t other_id = 0;
    std::vector<net::TrainCar> theirs;
    // The second test keeps a train from being joined to itself and then erased.
    if (const auto other = own_of(s.own_trains, coupling.second);
        other != s.own_trains.end() && other != it) {
      other_id = other->first;
      // Copied before the erase, which destroys the record that holds the list.
      theirs = other->second.record.cars.to_vector();
      s.own_trains.erase(other);
    } else {
      auto remote = s.remote_trains.end();
      // With a second id of 0 the loop does not run, as 0 would match any remote train that is off
      // the track.
      for (auto r = s.remote_trains.begin(); r != s.remote_trains.end() && coupling.second != 0; ++r)
        if (r->second.local_train == coupling.second) remote = r;
      // Another player's train is joined only on the server's answer (the coupling asks below):
      // one joined here is not in the game as the server holds it.
      if (remote == s.remote_trains.end()) {
        say("our train " + std::to_string(id) + " took in a train that is not in the game: not sent");
        continue;
      }
      other_id = remote->first;
      theirs = remote->second.record.cars.to_vector();
      s.remote_trains.erase(remote);
    }
    OwnTrain& own = s.own_trains.at(id);
    const bool at_front = coupling.in_front != 0;
    // Equal flags mean the other train's front meets ours. Coupled at our rear and not turned,
    // false equals false, so its front is at the joint; at our front and not turned, it is its
    // rear.
    const bool its_front = (coupling.in_front != 0) == (coupling.turned != 0);
    own.record.cars =
        net::join_car_lists(std::span<const net::TrainCar>(own.record.cars), theirs, at_front, its_front);
    own.sent_once = false;
    if (s.connected())
      s.send(net::tag::kCouple, net::encode_couple(net::Couple{id, other_id, at_front, its_front}));
    say("our train " + std::to_string(id) + " took train " + std::to_string(other_id) +
        " in: " + std::to_string(own.record.cars.size()) + " cars");
  }

  const double now = s.now();
  // Old asks are dropped before the new ones are read, so a pair asked for at 10.0 can be asked
  // for again in the first call from 12.0 on.
  for (auto it = s.couples_asked.begin(); it != s.couples_asked.end();)
    it = now - it->second >= kCoupleAskAgain ? s.couples_asked.erase(it) : std::next(it);
  for (const CouplingRecord& ask : asks) {
    const auto it = own_of(s.own_trains, ask.first);
    if (it == s.own_trains.end() || ask.second == 0) continue;
    const auto remote = std::find_if(s.remote_trains.begin(), s.remote_trains.end(),
                                     [&](const auto& r) { return r.second.local_train == ask.second; });
    if (remote == s.remote_trains.end()) continue;
    const std::uint32_t id = it->first;
    const std::uint32_t other_id = remote->first;
    // An entry already there means the server still has time to answer. Without this the same
    // request would go out each time the view reports the meeting. join_into_own_train removes the
    // entry when the answer comes.
    if (!s.couples_asked.try_emplace({id, other_id}, now).second) continue;
    const bool at_front = ask.in_front != 0;
    const bool its_front = (ask.in_front != 0) == (ask.turned != 0);
    if (!s.connected()) continue;
    s.send(net::tag::kCouple, net::encode_couple(net::Couple{id, other_id, at_front, its_front}));
    say("our train " + std::to_string(id) + " meets train " + std::to_string(other_id) +
        ": the server is asked to couple them");
  }
}

}  // namespace tarvelo::viewer
