// Trains the server gives to this player or takes away, and ours put on and off the local track.
#include "net_client_impl.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {
namespace {

// States 0 and 1 pass through, and any other becomes -1.
std::int32_t start_state(std::uint8_t state) { return state == 0 ? 0 : state == 1 ? 1 : -1; }

}  // namespace

void NetClient::apply_ownership(const net::TrainAssign& message, TrainView& view,
                                const simulation::TrackNetwork& network) {
  Impl& s = *impl_;
  const std::uint32_t id = message.train;
  if (message.assignment.yours) {
    // A repeated assignment changes nothing, so a train already ours keeps its place and its
    // sending state.
    if (s.own_trains.count(id)) return;
    OwnTrain own;
    own.record.id = id;
    // The local number of a train that can stay on the track where it is; 0 means that it has to
    // be placed anew.
    std::uint64_t kept = 0;
    if (const auto remote = s.remote_trains.find(id); remote != s.remote_trains.end()) {
      own.record = remote->second.record;
      const std::uint64_t local = remote->second.local_train;
      if (local != 0) {
        if (const simulation::Train* train = view.find_train(local)) {
          // The place is read while the train is still on the track. If the view does not resume
          // it, it is removed below and this record is what puts it back.
          if (auto rear = simulation::snapshot_train_rear(*train)) own.record.position = std::move(*rear);
          if (view.resume_returned_train(local)) kept = local;
        }
        // A train the view did not take back leaves the local track.
        if (kept == 0 && view.find_train(local)) view.remove_network_train(local);
      }
      s.remote_trains.erase(remote);
    }
    own.record.assignment = message.assignment;
    own.record.kind = message.assignment.kind;
    // Asked before this train is entered. The player gets it to drive only if he drives none of
    // ours yet, so a second train given to him does not pull him out of the first.
    const bool drive = driven_train_net_id(view) == 0;
    OwnTrain& train = s.own_trains[id] = std::move(own);
    say("the server gives us train " + std::to_string(id));
    if (kept == 0) {
      // A train not known as a remote one has a record with little more than its id. It is ours
      // from now on but stays off the track, with local number 0.
      if (train.record.position && !train.record.cars.empty())
        put_own_train_on_track(train, drive, view, network);
      return;
    }
    train.local_train = kept;
    // Both cleared flags make send_own_trains report the train on its next pass, whether it moves
    // or stands.
    train.moving = false;
    train.sent_once = false;
    mark_network_train(view, kept, train.record.train_class, true);
    if (drive) {
      view.set_server_dll_mode(start_state(train.record.state));
      if (const std::string text = view.take_train(kept, TrainView::kAnyCar, false); !text.empty()) say(text);
    }
    return;
  }

  const auto own = s.own_trains.find(id);
  // A train deleted in the same batch stays in own_trains, so that its removal still finds it as
  // ours.
  if (own == s.own_trains.end() || s.deleted_in_batch.count(id)) return;
  say("the server takes train " + std::to_string(id) + " away from us: its DLLs stop where they are");
  RemoteTrain remote;
  remote.record = std::move(own->second.record);
  remote.record.assignment = message.assignment;
  // The record and the local number must be out of the entry before the erase destroys it.
  const std::uint64_t local = own->second.local_train;
  s.own_trains.erase(own);
  if (local != 0) {
    if (const simulation::Train* train = view.find_train(local))
      if (auto rear = simulation::snapshot_train_rear(*train)) remote.record.position = std::move(*rear);
    // The train itself stays on the track; its local number passes to the remote entry. Its look
    // is then asked of the server, as this player no longer determines it.
    view.driven_train_taken(local);
    remote.local_train = local;
    s.send(net::tag::kStateRequest, net::encode_state_request(net::kTrainStateRequest, id));
  }
  s.remote_trains[id] = std::move(remote);
}

bool NetClient::put_own_train_on_track(OwnTrain& train, bool driven, TrainView& view,
                                       const simulation::TrackNetwork& network) {
  const std::string id = std::to_string(train.record.id);
  // Each failing exit lies before the first write to the train, so after false it is unchanged and
  // its local number still tells that it is off the track.
  if (!train.record.position) return false;
  std::string error;
  const auto place = simulation::place_train_at(network, train.record, &error);
  if (!place) {
    say("our train " + id + ": " + error);
    return false;
  }
  std::optional<TrainToPlace> to_place = make_train_to_place(train.record, *place, &error);
  // A train that could not be made and one that the view refused both end as 0 and share the
  // message below.
  const std::uint64_t local = to_place ? view.take_in_network_train(*to_place, &error) : 0;
  if (local == 0) {
    say("our train " + id + " does not fit: " + error);
    return false;
  }
  train.local_train = local;
  mark_network_train(view, local, train.record.train_class, true);
  train.moving = false;
  train.sent_once = false;
  // What was last remembered belongs to an earlier placement and must not be compared with the new
  // one.
  train.last_lights.clear();
  train.last_car_states.clear();
  train.last_sound_values.clear();
  if (driven) {
    view.set_server_dll_mode(start_state(train.record.state));
    if (const std::string text = view.take_train(local, TrainView::kAnyCar, false); !text.empty())
      say("our train " + id + ": " + text);
  }
  say("train " + id + " " + quoted_label(train.record) + " is ours: " +
      (driven ? "driven here" : "standing here") + ", " + std::to_string(train.record.cars.size()) + " cars");
  return true;
}

void NetClient::take_own_train_off(OwnTrain& train, TrainView& view) {
  // A train already off the track is left alone, so a second call does no harm to the saved
  // position.
  if (train.local_train == 0) return;
  // The position is saved before the view gives the train up, since it can be read only from the
  // track. A later put_own_train_on_track then starts from there. The local number is cleared last
  // because both view calls need it.
  if (const simulation::Train* local = view.find_train(train.local_train))
    if (auto rear = simulation::snapshot_train_rear(*local)) train.record.position = std::move(*rear);
  view.give_up_network_train(train.local_train);
  view.driven_train_gone(train.local_train);
  train.local_train = 0;
  train.pending_position.reset();
}

}  // namespace tarvelo::viewer
