#pragma once
// The route scene's one-line statistics, printed as "world: " after a capture.

#include <cstdint>
#include <optional>
#include <string>

namespace tarvelo::viewer {

struct RouteStatistics {
  std::uint64_t water_quads = 0;
  bool native_water = false;  // the terrain renderer draws its own water
  std::uint64_t water_tiles_drawn = 0;
  bool sky_probe = false;
  std::uint64_t forests = 0, trees_kept = 0, trees_removed = 0;
  std::uint64_t level_crossings = 0, closed_crossings = 0, pickups = 0;
  // Kinds that stand in the world without a model of their own: counted, so that none is lost.
  std::uint64_t dynamic_tracks = 0, platforms = 0;
  std::uint64_t car_spawners = 0, cars = 0;
  bool snow = false;
  std::uint64_t particles = 0, smoke_puffs = 0;
  std::uint64_t terrain_tiles = 0, world_tiles_ready = 0, world_tiles = 0, instances = 0;
  std::optional<std::string> trains;  // the train status, when a train is placed
};

std::string route_stats_line(const RouteStatistics& s);

}  // namespace tarvelo::viewer
