// The state request windows and the reported positions of drivers' trains.

#include "game_server_impl.h"
#include "tarvelo/simulation/network_edits.h"
#include "tarvelo/simulation/track_network.h"

namespace tarvelo::server {

std::size_t GameServer::Impl::purge_state_requests() {
  return std::erase_if(state_requests, [this](const auto& window) { return window.second < now; });
}

void GameServer::Impl::apply_train_position(TrainEntry& entry) {
  if (!entry.train || !entry.record.position) return;
  const auto front = simulation::place_train_at(network, entry.record);
  if (!front) {
    entry.train->release_track();
    return;
  }
  if (!entry.train->put_on_track(&network, front->node, front->offset, front->forward)) return;
  const auto cars = entry.train->cars();
  entry.train->add_speed(entry.record.position->speed - (cars.empty() ? 0.0f : cars.front().speed));
}

}  // namespace tarvelo::server
