// What the server keeps of a message whose sender may not change its train, the records of players
// who left, and kept cargo bodies that follow their cars into another train or place.

#include <algorithm>
#include <cstring>

#include "game_server_impl.h"
#include "tarvelo/net/message_table.h"

namespace tarvelo::server {

void GameServer::Impl::refuse_sender(const Player& sender, std::uint16_t tag, std::uint32_t train) {
  // A client that repeats such a message every frame must not fill the log.
  if (!logged_refusals.emplace(sender.id, tag).second) return;
  log("user " + nick_for_log(sender.nick) + ": " + net::package_label(tag) + " for train " +
      std::to_string(train) + " dropped (not its driver)");
}

void GameServer::Impl::forget_if_unneeded(std::uint32_t id) {
  const auto p = players.find(id);
  if (p == players.end() || p->second.connection != 0 || p->second.had_world) return;
  for (const auto& [train_id, train] : trains)
    if (train.owner == id) return;
  players.erase(p);
  std::erase_if(state_requests, [&](const auto& entry) { return entry.first.second == id; });
  std::erase_if(logged_refusals, [&](const auto& entry) { return entry.first == id; });
}

net::Bytes cargo_moved(const net::Bytes& body, std::uint32_t train, std::uint32_t car) {
  net::Bytes out = body;
  net::Writer w;
  w.u32(train);
  w.u32(car);
  const net::Bytes head = w.take();
  std::memcpy(out.data(), head.data(), std::min(out.size(), head.size()));
  return out;
}

}  // namespace tarvelo::server
