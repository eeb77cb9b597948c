// The camera text of the player listing: where a player's camera is and how far its trains are.

#include <cmath>
#include <cstdio>

#include "game_server_impl.h"
#include "tarvelo/simulation/track_network.h"

namespace tarvelo::server {
namespace {

struct Camera {
  std::int16_t tile_x = 0, tile_z = 0;
  float x = 0, y = 0, z = 0;
};

std::optional<Camera> camera_of(const Player& player) {
  if (!player.last_position || player.last_position->size() < 28) return std::nullopt;
  net::Reader r(net::ByteView(*player.last_position).subspan(12));
  Camera c;
  c.tile_x = static_cast<std::int16_t>(r.u16());
  c.tile_z = static_cast<std::int16_t>(r.u16());
  c.x = r.f32();
  c.y = r.f32();
  c.z = r.f32();
  return c;
}

}  // namespace

std::string camera_text(const GameServer::Impl& impl, const Player& player) {
  const auto c = camera_of(player);
  if (!c) return {};
  char piece[128];
  std::snprintf(piece, sizeof piece, "camera at tile %d, %d (x %.0f, y %.0f, z %.0f)", c->tile_x, c->tile_z,
                static_cast<double>(c->x), static_cast<double>(c->y), static_cast<double>(c->z));
  std::string text = piece;
  const auto camera = player_camera_position(player);
  for (const auto& [id, entry] : impl.trains) {
    if (entry.owner != player.id) continue;
    const auto at = impl.train_world_position(entry);
    if (!at) continue;
    std::snprintf(piece, sizeof piece, ", %.0f m from train %u",
                  std::hypot((*at)[0] - (*camera)[0], (*at)[1] - (*camera)[1]), id);
    text += piece;
  }
  return text;
}

}  // namespace tarvelo::server
