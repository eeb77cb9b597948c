// What the game's handlers ask of its trains: lookups, world positions and reported positions.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "game_server_impl.h"
#include "tarvelo/net/codec.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "world_tile.h"

namespace tarvelo::server {

// The 28 bytes are 12 skipped, two 16-bit tile numbers and three 32-bit floats. Shorter data, or
// none, gives no camera.
std::optional<PlayerCamera> player_camera(const Player& player) {
  if (!player.last_position || player.last_position->size() < 28) return std::nullopt;
  net::Reader r(net::view_of(*player.last_position));
  r.bytes(12);
  PlayerCamera c;
  // Tile numbers are signed: 65535 on the wire is tile -1.
  c.tile_x = static_cast<std::int16_t>(r.u16());
  c.tile_z = static_cast<std::int16_t>(r.u16());
  c.x = r.f32();
  c.y = r.f32();
  c.z = r.f32();
  if (!r.ok()) return std::nullopt;
  return c;
}

// Joins tile and offset into one flat coordinate pair, x then z; the height is left out.
std::array<double, 2> world_position(const PlayerCamera& c) {
  return {c.tile_x * kTile + c.x, c.tile_z * kTile + c.z};
}

std::optional<std::array<double, 2>> player_camera_position(const Player& player) {
  const auto c = player_camera(player);
  if (!c) return std::nullopt;
  return world_position(*c);
}

TrainEntry* GameServer::Impl::find_train(std::uint32_t id) {
  const auto it = trains.find(id);
  return it == trains.end() ? nullptr : &it->second;
}

// Finds the lowest unused id from 1 up, which relies on the map running in ascending order: with
// 1, 2 and 4 taken it gives 3. Nothing is reserved until an entry is added, and ids of removed
// trains come back into use.
std::uint32_t GameServer::Impl::free_train_id() const {
  std::uint32_t id = 1;
  for (const auto& [taken, entry] : trains) {
    if (taken != id) break;
    ++id;
  }
  return id;
}

std::optional<std::uint32_t> GameServer::Impl::route_holding_junction(std::uint32_t node) const {
  for (const auto& [train, route] : routes)
    for (const TrainRoute::Held& held : route.junctions)
      if (held.node == node) return train;
  return std::nullopt;
}

std::optional<std::array<double, 2>> GameServer::Impl::train_world_position(const TrainEntry& train) const {
  if (!train.record.position) return std::nullopt;
  const auto pose = network.location_at(train.record.position->node, train.record.position->offset);
  if (!pose) return std::nullopt;
  return std::array<double, 2>{pose->tile_x * kTile + pose->x, pose->tile_z * kTile + pose->z};
}

// A window that ends exactly now is kept. Returns how many were dropped.
std::size_t GameServer::Impl::purge_state_requests() {
  return std::erase_if(state_requests, [this](const auto& window) { return window.second < now; });
}

// Returns the reason for refusing a report, or an empty string if it is accepted. Nothing is
// changed here; the caller stores the report and its time.
std::string GameServer::Impl::position_refusal(const TrainEntry& entry, const net::TrainPosition& p) const {
  // Beyond any train's speed; the run allowed between reports adds a hard acceleration, the
  // train's length (its rear may be reported from its other end after a reversal) and a margin.
  constexpr double kMostSpeed = 150.0;  // m/s
  constexpr double kMostAcceleration = 5.0;
  constexpr double kMargin = 25.0;
  const simulation::NetworkNode* node = network.node(p.node);
  if (!node || node->kind != formats::kTrackVectorNode)
    return "node " + std::to_string(p.node) + " is no track";
  // Written as a negated range so that a NaN, which fails every comparison, is refused too. The
  // speed test below does the same.
  if (!(p.offset >= -kMargin && p.offset <= node->length + kMargin))
    return "offset " + std::to_string(p.offset) + " m is outside node " + std::to_string(p.node);
  if (!(std::fabs(p.speed) <= kMostSpeed)) return "a speed of " + std::to_string(p.speed) + " m/s";
  // A first report has nothing to be measured against, so its track, offset and speed checks are
  // enough.
  if (!entry.record.position) return {};
  const net::TrainPosition& last = *entry.record.position;
  const auto from = network.location_at(last.node, last.offset);
  const auto to = network.location_at(p.node, p.offset);
  if (!from || !to) return {};
  // A negative position_time means no report time yet, and the clock allowance is then 0.
  const double dt = entry.position_time < 0 ? 0.0 : std::max(0.0, now - entry.position_time);
  double length = 0;
  for (const net::TrainCar& car : entry.record.cars) length += std::max(0.0f, car.length);
  const double speed = std::max(std::fabs(double(last.speed)), std::fabs(double(p.speed)));
  // Caps the acceleration share at 0.5 * 5 * 10 * 10 = 250 m, however long the silence was.
  const double ramp = std::min(dt, 10.0);
  // A 100 m train at 20 m/s after 1 s may have moved 24 + 2.5 + 100 + 25 = 151.5 m.
  const double reach = speed * dt * 1.2 + 0.5 * kMostAcceleration * ramp * ramp + length + kMargin;
  const double moved = from->distance_to({to->tile_x, to->tile_z, to->x, to->y, to->z});
  if (moved <= reach) return {};
  char text[96];
  std::snprintf(text, sizeof text, "%.0f m from the last report in %.1f s", moved, dt);
  return text;
}

// Brings the simulated train to where the record says. The record must already hold the new
// position.
void GameServer::Impl::apply_train_position(TrainEntry& entry) {
  if (!entry.train || !entry.record.position) return;
  const auto front = simulation::place_train_at(network, entry.record);
  if (!front) {
    // With no place found for the front, the simulated train gives up its track rather than go on
    // holding its old place.
    entry.train->release_track();
    return;
  }
  if (!entry.train->put_on_track(&network, front->node, front->offset, front->forward)) return;
  const auto cars = entry.train->cars();
  // The change is the reported speed less the present one: 12 m/s reported for a train at 10 adds
  // 2.
  entry.train->add_speed(entry.record.position->speed - (cars.empty() ? 0.0f : cars.front().speed));
}

}  // namespace tarvelo::server
