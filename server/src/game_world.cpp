// The dispatcher's world: pause, time of day, junctions and held signals, and their lists as
// snapshots carry them.

#include <cmath>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"
#include "tarvelo/net/world_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/message_builders.h"
#include "tarvelo/simulation/signals/signal_items.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {

// The third value goes to the last place, behind the automatic flag: values 1, 2, 3 with automatic
// 1 give 1, 2, 0, 1, 3.
net::SignalHeadRecord signal_head_record(std::uint32_t item, const std::array<float, 3>& values,
                                         float automatic) {
  return {item, 0, {values[0], values[1], 0.0f, automatic, values[2]}};
}

std::vector<net::JunctionRecord> GameServer::Impl::junction_states() const {
  std::vector<net::JunctionRecord> out;
  // Network nodes count from 1 here and junction records from 0, so node 1 is sent as 0.
  // set_junction makes the same shift when it broadcasts.
  for (std::uint32_t i = 1; i < network.node_count(); ++i) {
    const simulation::NetworkNode* n = network.node(i);
    const simulation::JunctionState* state = network.junction(i);
    if (n && n->kind == formats::kTrackJunctionNode && state)
      out.push_back({i - 1, state->branch, locked_junctions.contains(i)});
  }
  return out;
}

std::vector<net::SignalHeadRecord> GameServer::Impl::signal_states() const {
  std::vector<net::SignalHeadRecord> out;
  if (!signals) return out;
  // The flag is 0 for an item that the dispatcher holds and 1 for one left to itself.
  for (const simulation::SignalItemState& s : simulation::signal_item_states(*signals))
    out.push_back(signal_head_record(s.item, s.values, held_signals.contains(s.item) ? 0.0f : 1.0f));
  return out;
}

// Sends the heads whose values or hold have changed since the last call, and remembers what it
// sent. The signals must be loaded, as the pointer is used unchecked.
void GameServer::announce_signal_states() {
  const std::vector<simulation::SignalItemState> now = simulation::signal_item_states(*impl_->signals);
  auto& last = impl_->last_signal_states;
  // States are compared place by place in the list. If another item moves into a place, the item
  // test fails and it is sent anew.
  last.resize(now.size());
  for (std::size_t i = 0; i < now.size(); ++i) {
    const float automatic = impl_->held_signals.contains(now[i].item) ? 0.0f : 1.0f;
    // A NaN never equals itself, so it is always sent again.
    if (last[i].state.item == now[i].item && last[i].state.values == now[i].values &&
        last[i].automatic == automatic)
      continue;
    last[i] = {now[i], automatic};
    broadcast(make_signal_head(signal_head_record(now[i].item, now[i].values, automatic)));
  }
}

void GameServer::set_pause(bool paused) {
  if (paused == paused_) return;
  paused_ = paused;
  broadcast(make_package(net::tag::kPause, net::encode_pause(paused)));
}

void GameServer::set_time_of_day(double seconds) {
  // fmod keeps the sign of its first argument, so a day is added and the remainder taken again:
  // -3600 becomes 82800, and 90000 becomes 3600.
  time_of_day_ = std::fmod(std::fmod(seconds, 86400.0) + 86400.0, 86400.0);
  broadcast(make_time_message(time_of_day_));
}

// Branch and lock are each optional, and an absent one stays as it is. The branch comes first, so
// if it cannot be set the lock is not touched either.
bool GameServer::set_junction(std::uint32_t node, std::optional<std::uint32_t> branch,
                              std::optional<bool> lock, std::string& error) {
  const std::string name = std::to_string(node);
  const simulation::NetworkNode* n = impl_->network.node(node);
  const simulation::JunctionState* state = impl_->network.junction(node);
  if (!n || n->kind != formats::kTrackJunctionNode || !state) {
    error = "node " + name + " is no junction";
    return false;
  }
  if (branch) {
    if (*branch >= n->branch_count()) {
      error = "junction " + name + " has " + std::to_string(n->branch_count()) + " branches";
      return false;
    }
    // A branch that is already set is not set again, so a junction under a train can still be
    // locked where it lies.
    if (*branch != state->branch && !impl_->network.set_junction(node, *branch, simulation::kNoHolder)) {
      error = "junction " + name + " is occupied or reserved";
      return false;
    }
  }
  if (lock) {
    if (*lock)
      impl_->locked_junctions.insert(node);
    else
      impl_->locked_junctions.erase(node);
  }
  broadcast(make_junction(node - 1, state->branch, impl_->locked_junctions.contains(node)));
  return true;
}

// Several heads may share one track item, and all of them are forced or released together. No
// aspect means release.
bool GameServer::hold_signal(std::uint32_t item, std::optional<std::uint8_t> aspect, std::string& error) {
  if (!impl_->signals) {
    error = "the route's signals did not load";
    return false;
  }
  simulation::SignalSystem& signals = *impl_->signals;
  bool matched = false;
  for (std::uint32_t head = 0; head < signals.heads.size(); ++head) {
    if (signals.heads[head].track_item != item) continue;
    matched = true;
    if (aspect) {
      simulation::SignalOverride forced;
      forced.aspect = *aspect;
      forced.has_aspect = true;
      forced.draw_state = -2;
      forced.has_draw_state = true;
      signals.force_state(head, forced);
    } else {
      signals.release_signal(head);
    }
  }
  if (!matched) {
    error = "no signal head on item " + std::to_string(item);
    return false;
  }
  // Changed only once a head was found. Nothing is broadcast here: the changed flag makes the next
  // announce_signal_states send the item.
  if (aspect)
    impl_->held_signals.insert(item);
  else
    impl_->held_signals.erase(item);
  return true;
}

}  // namespace tarvelo::server
