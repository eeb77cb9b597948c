// Other players' trains on the local track: built from their records, placed by their positions
// and moved every frame along the path those positions make.
#include <cmath>
#include <string_view>

#include "net_client_impl.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/viewer/scenes/signals/snapshot_application.h"
#include "tarvelo/viewer/train/train_view.h"
#include "tarvelo/viewer/train/units/car_ids.h"

namespace tarvelo::viewer {
namespace {

// A folder or file name from the server that may become part of a path under TRAINSET.
bool safe_name(std::string_view name) {
  return !name.empty() && name.find("..") == std::string_view::npos &&
         name.find(':') == std::string_view::npos && name.front() != '/' && name.front() != '\\';
}

}  // namespace

// Gives nullopt and, if error is not null, the reason there when the record can't become a train.
// All checks run before the first car id is handed out, so a refused record leaves local_car_ids
// unchanged. It serves remote trains and, in apply_snapshot_once, our own.
std::optional<TrainToPlace> NetClient::make_train_to_place(const net::TrainRecord& record,
                                                           const simulation::TrackLocation& place,
                                                           std::string* error) {
  const auto fail = [&](const char* why) -> std::optional<TrainToPlace> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (record.cars.size() > kMaxRemoteCars) return fail("too many cars");
  // One bad reference refuses the whole train: dropping just that car would break the match
  // between the record's cars and the extras built below.
  for (const net::TrainCar& car : record.cars) {
    const std::u16string_view text = car.reference.view();
    const std::string reference = core::utf16_to_utf8(text);
    const simulation::CarReference split = simulation::split_car_reference(car);
    if (!safe_name(split.folder) || !safe_name(split.name) || reference.empty() || reference.front() == '/' ||
        reference.front() == '\\')
      return fail("bad car reference");
  }
  std::string why;
  std::optional<std::vector<formats::ConsistDefinition::Entry>> cars = snapshot_cars(record, &why);
  if (!cars) {
    if (error) *error = why;
    return std::nullopt;
  }
  TrainToPlace train;
  train.name = simulation::train_label(record);
  train.role = kRoleStanding;
  train.place = place;
  train.cars = std::move(*cars);
  train.extras.reserve(record.cars.size());
  for (const net::TrainCar& car : record.cars) {
    // The map ties the server's car id to a local one, so a car placed again keeps the local id it
    // had. If 201 is new, the 0 put in is replaced by next_car_id(); the next time 201 comes, the
    // stored id is used and no new one is drawn.
    auto [it, fresh] = impl_->local_car_ids.try_emplace(car.id, 0);
    if (fresh) it->second = next_car_id();
    train.extras.push_back(it->second);
  }
  return train;
}

// Every early return leaves a train already in the view untouched and its path without a new
// sample. The train is built on the first position that fits, and again after local_train has gone
// back to 0.
void NetClient::place_remote_train(RemoteTrain& train, const net::TrainPosition& position,
                                   const simulation::TrackNetwork& network, TrainView& view, double now) {
  Impl& s = *impl_;
  const std::string id = std::to_string(train.record.id);
  if (!finite_position(position)) {
    say("train " + id + ": no position");
    return;
  }
  if (train.record.cars.size() > kMaxRemoteCars) {
    say("train " + id + " (" + printable(simulation::train_label(train.record)) +
        ") does not fit: too many cars");
    return;
  }
  // A position must carry one entry per car of the record. With 3 cars in the record and 2 in the
  // position the message is dropped, and car_count_noted keeps the line from being printed for
  // each further one.
  if (position.cars.size() != train.record.cars.size()) {
    if (!train.car_count_noted) {
      train.car_count_noted = true;
      say("train " + id + " now has " + std::to_string(position.cars.size()) + " cars, not " +
          std::to_string(train.record.cars.size()) + ": left where it was");
    }
    return;
  }
  // The new position is tried on a copy, so train.record keeps its last good position if no place
  // on the track is found.
  net::TrainRecord moved = train.record;
  moved.position = position;
  std::string error;
  const std::optional<simulation::TrackLocation> place = simulation::place_train_at(network, moved, &error);
  if (!place) {
    say("train " + id + ": " + error);
    return;
  }
  train.record.position = position;
  if (train.local_train == 0) {
    std::optional<TrainToPlace> to_place = make_train_to_place(train.record, *place, &error);
    // 0 stands for failure of either step, and error then holds the reason from the step that
    // failed.
    const std::uint64_t local = to_place ? view.add_remote_train(*to_place, &error) : 0;
    if (local == 0) {
      say("train " + id + " (" + printable(simulation::train_label(train.record)) +
          ") does not fit: " + error);
      return;
    }
    train.local_train = local;
    // Starts with an empty path, so that samples from an earlier stay on the track can't pull the
    // new train back there.
    train.motion = simulation::RemotePath{};
    mark_network_train(view, local, train.record.train_class, false);
    if (s.connected())
      s.send(net::tag::kStateRequest, net::encode_state_request(net::kTrainStateRequest, train.record.id));
  }
  train.motion.append_sample(network, now, *place, position.speed);
}

void NetClient::move_remote_trains(const simulation::TrackNetwork& network, TrainView& view, double now) {
  for (auto& [id, train] : impl_->remote_trains) {
    // No samples means no path to follow yet.
    if (train.local_train == 0 || train.motion.samples.empty()) continue;
    simulation::Train* local = view.find_train(train.local_train);
    // The view no longer has this train. With local_train at 0, the next position that fits builds
    // it anew in place_remote_train.
    if (!local) {
      train.local_train = 0;
      continue;
    }
    train.motion.advance_clock(now);
    const std::optional<simulation::TrackLocation> target = train.motion.location_at(network, now);
    const std::optional<simulation::TrackTraveller> front = local->front();
    if (target && front) {
      const simulation::TrackLocation from{front->node, front->offset, front->forward};
      // The result is signed, and null if the target isn't found within 300.0. A way of -0.5 moves
      // the train back by 0.5, while 0.00005 is under the threshold and moves nothing.
      const std::optional<double> way = simulation::find_way_either_direction(network, from, *target, 300.0);
      if (way) {
        if (std::abs(*way) > 0.0001) local->advance(*way);
      } else {
        // Too far to run there: it is put there at once.
        std::string error;
        if (!local->put_on_track(&network, target->node, target->offset, target->forward, &error))
          say("train " + std::to_string(id) + ": " + error);
      }
    }
    // Speed is matched even when no target was found. Only the difference is added: aimed 12 with
    // the first car at 10 adds 2.
    const double aimed = train.motion.speed_at(now);
    const double speed = first_car_speed(*local);
    // A train that stands is brought to rest exactly, not left creeping by the threshold.
    if (std::abs(aimed - speed) > 0.001 || (aimed == 0 && speed != 0))
      local->add_speed(static_cast<float>(aimed - speed));
  }
}

}  // namespace tarvelo::viewer
