// The messages that bring, move, describe and take away trains.
#include "net_client_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

// A body that can't be decoded is dropped without a word. Trains are looked up by the server's id
// in own_trains and remote_trains; local_train is the view's id, 0 while the train is not on the
// track.
void NetClient::apply_train_message(const net::Message& message, const simulation::TrackNetwork& network,
                                    TrainView& view, double now) {
  Impl& s = *impl_;
  const net::ByteView body = net::view_of(message.body);
  switch (message.tag) {
    case net::tag::kTrainAdd: {
      auto record = net::decode_train_add(body);
      if (!record) return;
      const std::uint32_t id = record->id;
      if (const auto own = s.own_trains.find(id); own != s.own_trains.end()) {
        // A record for a train of ours replaces the stored one but doesn't touch the running
        // train. If it brings no position, the known one is carried over.
        if (!record->position) record->position = own->second.record.position;
        own->second.record = std::move(*record);
        return;
      }
      RemoteTrain& remote = s.remote_trains[id];
      // The old train must leave the view before the entry is reset, since the entry holds the
      // only local id used here to remove it.
      if (remote.local_train != 0) view.remove_network_train(remote.local_train);
      remote = RemoteTrain{};
      // Nothing is placed yet, even if the record has a position: the train appears with its first
      // kTrainPos that fits.
      remote.record = std::move(*record);
      say("new train " + std::to_string(id) + " (" + printable(simulation::train_label(remote.record)) +
          ", " + std::to_string(remote.record.cars.size()) + " cars)");
      return;
    }
    case net::tag::kTrainPos:
    case net::tag::kTrainPosForced: {
      auto position = net::decode_train_pos(body);
      if (!position) return;
      const std::uint32_t id = position->train;
      const bool forced = message.tag == net::tag::kTrainPosForced;
      if (const auto own = s.own_trains.find(id); own != s.own_trains.end()) {
        OwnTrain& train = own->second;
        if (!finite_position(position->position)) {
          say("train " + std::to_string(id) + ": no position");
          return;
        }
        // Our train is off the track, so the position is only remembered, a later one replacing an
        // earlier. kTrainStands then uses it.
        if (train.local_train == 0) {
          train.pending_position = std::move(position->position);
          return;
        }
        simulation::Train* local = view.find_train(train.local_train);
        // Our trains run here, so an ordinary position is ignored once they are on the track. Only
        // a forced one moves them.
        if (!forced || !local) return;
        net::TrainRecord moved = train.record;
        // Copied, not moved, because the position is read again for the printed line and then
        // stored. The stored record changes only after the train has really been put there.
        moved.position = position->position;
        std::string error;
        const auto place = simulation::place_train_at(network, moved, &error);
        if (place && local->put_on_track(&network, place->node, place->offset, place->forward, &error)) {
          say("the server put our train at node " + std::to_string(position->position.node));
          train.record.position = std::move(position->position);
        } else {
          say("the server's place for our train: " + error);
        }
        return;
      }
      // Forced or not makes no difference for a remote train. An id in neither map is ignored.
      if (const auto remote = s.remote_trains.find(id); remote != s.remote_trains.end())
        place_remote_train(remote->second, position->position, network, view, now);
      return;
    }
    case net::tag::kTrainInfo: {
      const auto info = net::decode_train_info(body);
      if (!info) return;
      const auto update = [&](net::TrainRecord& record, std::uint64_t local, bool ours) {
        record.kind = info->kind;
        record.train_class = info->train_class;
        record.state = info->state;
        // The record is updated even for a train that is off the track; the mark is set only if
        // the view has it.
        if (local != 0 && view.find_train(local)) mark_network_train(view, local, info->train_class, ours);
      };
      if (const auto own = s.own_trains.find(info->train); own != s.own_trains.end())
        update(own->second.record, own->second.local_train, true);
      if (const auto remote = s.remote_trains.find(info->train); remote != s.remote_trains.end())
        update(remote->second.record, remote->second.local_train, false);
      return;
    }
    case net::tag::kTrainStands: {
      const auto id = net::decode_train_stands(body);
      if (!id) return;
      if (const auto remote = s.remote_trains.find(*id); remote != s.remote_trains.end()) {
        remote->second.motion.stop(now);
        return;
      }
      const auto own = s.own_trains.find(*id);
      // For a train of ours this matters only while it is off the track and a position has come
      // before. Otherwise there is nothing to put back.
      if (own == s.own_trains.end() || own->second.local_train != 0 || !own->second.pending_position) return;
      OwnTrain& train = own->second;
      train.record.position = std::move(*train.pending_position);
      // Moving the value out leaves the optional set, so without the reset a second kTrainStands
      // could pass the check above with a used-up position.
      train.pending_position.reset();
      // The flag is true only if driven_train_net_id gives 0, so a train coming back doesn't claim
      // the place of one already driven.
      if (put_own_train_on_track(train, driven_train_net_id(view) == 0, view, network))
        say("our train " + std::to_string(*id) + " is back on the track");
      return;
    }
    case net::tag::kTrainRemove: {
      const auto remove = net::decode_train_remove(body);
      if (!remove) return;
      const std::uint32_t id = remove->train;
      if (const auto remote = s.remote_trains.find(id); remote != s.remote_trains.end()) {
        RemoteTrain& train = remote->second;
        if (train.local_train != 0) view.remove_network_train(train.local_train);
        // Unless deleted, the entry and its record stay, so the next position can build the train
        // again. The path is emptied because the train may return elsewhere.
        train.local_train = 0;
        train.motion = simulation::RemotePath{};
        say("train " + std::to_string(id) + (remove->deleted ? " deleted" : " taken off the track"));
        // Erased last, since train refers into this entry.
        if (remove->deleted) s.remote_trains.erase(remote);
        return;
      }
      if (const auto own = s.own_trains.find(id); own != s.own_trains.end()) {
        // Taken off the view before the entry may be erased, as the call needs the entry.
        take_own_train_off(own->second, view);
        say("our train " + std::to_string(id) +
            (remove->deleted ? " deleted" : " taken off the track: kept to be put back"));
        if (remove->deleted) s.own_trains.erase(own);
      }
      return;
    }
    case net::tag::kTrainAssign: {
      if (const auto assign = net::decode_train_assign(body)) apply_ownership(*assign, view, network);
      return;
    }
    case net::tag::kCouple: {
      if (const auto couple = net::decode_couple(body)) apply_couple(*couple, view);
      return;
    }
    case net::tag::kUncouple: {
      if (const auto uncouple = net::decode_uncouple(body)) apply_uncouple(*uncouple, view);
      return;
    }
    case net::tag::kTrainId: {
      if (const auto change = net::decode_train_id(body)) apply_train_id(*change);
      return;
    }
    default:
      return;
  }
}

}  // namespace tarvelo::viewer
