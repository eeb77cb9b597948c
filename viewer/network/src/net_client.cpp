// The client's construction, what the scene reads of it, and its step once a frame.
#include "tarvelo/viewer/network/net_client.h"

#include <cmath>
#include <sstream>

#include "net_client_impl.h"
#include "tarvelo/net/car_messages.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/train_messages.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/viewer/train/scene/scene_trains_adapter.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

NetClient::NetClient(std::shared_ptr<net::RtsConnection> connection, net::Snapshot snapshot,
                     std::vector<net::Message> leftovers, bool console)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  // The snapshot is just stored here. Its trains need the track and the train view, which first
  // arrive with update().
  s.connection = std::move(connection);
  s.snapshot = std::move(snapshot);
  s.pending_messages = std::move(leftovers);
  s.console = console;
  s.start = std::chrono::steady_clock::now();
  if (s.snapshot.time) s.server_time = *s.snapshot.time;
  // Only routes with a distance of 0 or more are entered, as a negative one means cancelled. Bit 0
  // of the flags is the rear-first mark that send_route also writes: flags 3 give true, flags 2
  // give false.
  for (const net::TrainRecord& train : s.snapshot.trains)
    if (train.route_left && train.route_left->metres >= 0)
      s.route_left[train.id] = {train.route_left->metres, (train.route_left->flags & 1u) != 0};
}

NetClient::~NetClient() = default;

void NetClient::update(simulation::TrackNetwork& network, simulation::SignalSystem* signals,
                       SceneTrains& trains, const PlayerPosition& player) {
  // Without a train view behind the adapter the whole step is skipped, and messages stay with the
  // connection.
  if (TrainView* view = train_view_of(trains)) update(network, signals, *view, player);
}

bool NetClient::paused() const { return impl_->paused; }
std::optional<double> NetClient::take_server_time() {
  // The exchange empties the field, so each server time is handed out once and a second call gets
  // nullopt until a new one is stored.
  return std::exchange(impl_->server_time, std::nullopt);
}
std::vector<ServerNotice> NetClient::take_notices() { return std::exchange(impl_->notices, {}); }
bool NetClient::console_login() const { return impl_->console; }
const std::map<std::uint32_t, NetClient::OwnTrain>& NetClient::own_trains() const {
  return impl_->own_trains;
}
const std::map<std::uint32_t, NetClient::RemoteTrain>& NetClient::remote_trains() const {
  return impl_->remote_trains;
}
const std::map<std::uint32_t, NetClient::RouteLeftEntry>& NetClient::route_left() const {
  return impl_->route_left;
}
const std::vector<net::SignalHeadRecord>& NetClient::pending_signal_heads() const {
  return impl_->pending_heads;
}
bool NetClient::server_gone() const { return impl_->server_gone; }
std::uint32_t NetClient::next_part_id() const { return impl_->next_part_id; }
double NetClient::now() const { return impl_->now(); }
void NetClient::advance_clock(double seconds) { impl_->clock_offset += seconds; }
// The offset is taken out because now() adds it again, so holding does not make the clock jump.
// With 12 s run and an offset of 3, now() is 15 and 12 is held; advance_clock(2) then gives 17.
void NetClient::hold_clock() { impl_->held_clock = impl_->now() - impl_->clock_offset; }

std::uint32_t NetClient::driven_train_net_id(const TrainView& view) const {
  for (const auto& [id, train] : impl_->own_trains)
    if (train.local_train != 0 && view.is_driven_train(train.local_train)) return id;
  return 0;
}

namespace {

double squared_distance(const PlayerPosition& a, const PlayerPosition& b) {
  // Tiles are 2048 m wide and x and z count within a tile. From x 1000 in tile 0 to x -1000 in
  // tile 1 it is 2048 - 1000 - 1000 = 48 m, not 2000. The result stays squared, so callers must
  // compare it with a squared limit.
  const double dx = (a.tile_x - b.tile_x) * 2048.0 + a.x - b.x;
  const double dz = (a.tile_z - b.tile_z) * 2048.0 + a.z - b.z;
  const double dy = a.y - b.y;
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

void NetClient::update(simulation::TrackNetwork& network, simulation::SignalSystem* signals, TrainView& view,
                       const PlayerPosition& player) {
  Impl& s = *impl_;
  const double now = s.now();

  // The player's position: at most every 0.25 s, and while he stands every 5 s.
  if (s.connected() && player.valid && now >= s.next_player_position_time && !s.paused) {
    // The 0.25 is a squared distance, so half a metre counts as movement. last_sent changes only
    // on a send, so slow creeping adds up until it passes that limit. The next time already lies
    // 0.25 s after the last send, and 4.75 s more make the 5 s.
    if (!s.last_sent.valid || squared_distance(player, s.last_sent) > 0.25 ||
        now >= s.next_player_position_time + 4.75) {
      net::PlayerPos pos;
      pos.train = driven_train_net_id(view);
      pos.tile_x = static_cast<std::int16_t>(player.tile_x);
      pos.tile_z = static_cast<std::int16_t>(player.tile_z);
      pos.x = static_cast<float>(player.x);
      pos.y = static_cast<float>(player.y);
      pos.z = static_cast<float>(player.z);
      s.send(net::tag::kPlayerPos, net::encode_player_pos(pos));
      s.last_sent = player;
      s.last_sent.valid = true;
      s.next_player_position_time = now + 0.25;
    }
  }

  // Trains that come back from far away are asked for their look again, once per return.
  if (s.connected() && s.last_sent.valid && now >= s.next_near_check_time && !s.paused) {
    s.next_near_check_time = now + 1;
    for (auto& [id, train] : s.remote_trains) {
      if (train.local_train == 0) continue;
      const simulation::Train* local = view.find_train(train.local_train);
      // A train missing from the view or without a front car has no pose to measure, so its far
      // mark stays as it was.
      if (!local || !local->front()) continue;
      const simulation::WorldPose pose = local->front()->pose();
      const double dx = (pose.tile_x - s.last_sent.tile_x) * 2048.0 + pose.x - s.last_sent.x;
      const double dz = (pose.tile_z - s.last_sent.tile_z) * 2048.0 + pose.z - s.last_sent.z;
      const double distance = std::sqrt(dx * dx + dz * dz);
      // A train must first pass kFarAway and then come within kNearAgain before it is asked for.
      // Clearing the mark together with the request keeps the next check from asking again. Height
      // does not count in this distance.
      if (!train.far) {
        if (distance > kFarAway) train.far = true;
      } else if (distance < kNearAgain) {
        train.far = false;
        s.send(net::tag::kStateRequest, net::encode_state_request(net::kTrainStateRequest, id));
        say("train " + std::to_string(id) + " is near again (" + std::to_string(std::lround(distance)) +
            " m): its look asked for");
      }
    }
  }

  if (!s.snapshot_applied) {
    // Set before the call, so the snapshot is applied once whatever comes of it. This stands ahead
    // of the message loop, so messages of the first frame act on what the snapshot has left.
    s.snapshot_applied = true;
    apply_snapshot_once(network, view, now);
  }

  // The signals may be null for some frames. The heads wait in pending_heads until they exist, and
  // are then dropped whether or not a signal matched.
  if (signals && !s.signal_index_ready) {
    s.signal_index = simulation::signal_item_index(*signals);
    s.signal_index_ready = true;
    std::size_t applied = 0;
    for (const net::SignalHeadRecord& head : s.pending_heads)
      if (simulation::apply_signal_head(s.signal_index, *signals, head)) ++applied;
    say(std::to_string(applied) + " of " + std::to_string(s.pending_heads.size()) + " signal heads set");
    s.pending_heads.clear();
  }

  if (s.connection) {
    const std::vector<net::Message> messages = s.connection->take_messages();
    // The server takes a train from its driver before it deletes it; to the driver both come at
    // once, and the train goes as his own: deleted, not handed on.
    for (const net::Message& message : messages)
      if (message.tag == net::tag::kTrainRemove)
        if (const auto remove = net::decode_train_remove(net::view_of(message.body));
            remove && remove->deleted)
          s.deleted_in_batch.insert(remove->train);
    // This needs the pass above to have seen the whole batch. With "train 7 taken away" followed
    // by "train 7 deleted", apply_ownership finds 7 in deleted_in_batch at the first message and
    // leaves it among our own trains for the second.
    for (const net::Message& message : messages) {
      ++s.received_counts[message.tag];
      apply_message(message, network, signals, view, now);
    }
    // Ids must not outlive their batch, or a later loss of a train with the same id would be
    // ignored.
    s.deleted_in_batch.clear();
  }

  // These run after the messages, so they work with this frame's ownership and positions. A pause
  // holds back only the positions of our own trains among them.
  move_remote_trains(network, view, now);
  send_consist_changes(view);
  if (!s.paused) send_own_trains(view, now);
  send_car_looks(view, now);
  send_substation_loads(view);

  // The time moves on only when a line is printed, so after a quiet spell the next message is
  // summed up at once. Sound counts are printed only beside such a line and otherwise keep adding
  // up.
  if (now >= s.next_summary_time && !s.received_counts.empty()) {
    s.next_summary_time = now + 10;
    std::string line = "received:";
    for (const auto& [tag, count] : s.received_counts) {
      const std::string_view name = net::message_tag_name(tag);
      line += " " + (name.empty() ? std::to_string(tag) : std::string(name)) + " x" + std::to_string(count);
      if (s.left_counts.count(tag)) line += " (left)";
    }
    say(line);
    if (s.sound_triggers_sent != 0 || s.sound_values_sent != 0) {
      say("sent sound: " + std::to_string(s.sound_triggers_sent) + " triggers, " +
          std::to_string(s.sound_values_sent) + " values");
      s.sound_triggers_sent = 0;
      s.sound_values_sent = 0;
    }
    s.received_counts.clear();
    s.left_counts.clear();
  }
}

}  // namespace tarvelo::viewer
