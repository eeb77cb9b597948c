// The camera text of the player listing: where a player's camera is and how far its trains are.

#include <cmath>
#include <cstdio>

#include "game_server_impl.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {

std::string camera_text(const GameServer::Impl& impl, const Player& player) {
  const auto c = player_camera(player);
  if (!c) return {};
  char piece[128];
  std::snprintf(piece, sizeof piece, "camera at tile %d, %d (x %.0f, y %.0f, z %.0f)", c->tile_x, c->tile_z,
                static_cast<double>(c->x), static_cast<double>(c->y), static_cast<double>(c->z));
  std::string text = piece;
  const std::array<double, 2> camera = world_position(*c);
  for (const auto& [id, entry] : impl.trains) {
    if (entry.owner != player.id) continue;
    const auto at = impl.train_world_position(entry);
    if (!at) continue;
    std::snprintf(piece, sizeof piece, ", %.0f m from train %u",
                  std::hypot((*at)[0] - camera[0], (*at)[1] - camera[1]), id);
    text += piece;
  }
  return text;
}

}  // namespace tarvelo::server
