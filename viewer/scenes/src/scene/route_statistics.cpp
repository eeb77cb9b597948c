/*
 * Turns the route's counters into readable text, on one line or, when there are trains, on two.
 */
#include "tarvelo/viewer/scenes/scene/route_statistics.h"

#include <sstream>

namespace tarvelo::viewer {

std::string route_stats_line(const RouteStatistics& s) {
  std::ostringstream out;
  out << "water " << s.water_quads << " quads";
  // The tile count and the sky probe are told just for the native water; otherwise the text goes
  // straight on to the forests.
  if (s.native_water)
    out << " (Tarvelo water: " << s.water_tiles_drawn << " tiles drawn, sky probe "
        << (s.sky_probe ? "on" : "off") << ")";
  out << ", forests " << s.forests << " (trees " << s.trees_kept << ", kept off tracks and roads "
      << s.trees_removed << "), level crossings " << s.level_crossings << " (" << s.closed_crossings
      << " closed), pickups " << s.pickups << ", dynamic track " << s.dynamic_tracks << ", platforms "
      << s.platforms << ", car spawners " << s.car_spawners << ", cars " << s.cars << ", "
      << (s.snow ? "snowflakes " : "raindrops ") << s.particles << ", smoke puffs " << s.smoke_puffs;
  out << "; terrain tiles " << s.terrain_tiles << ", world tiles " << s.world_tiles_ready << " of "
      << s.world_tiles << ", instances " << s.instances;
  // Tested before it is dereferenced. Without trains the text has no second line, and in neither
  // case does this function add a closing newline.
  if (s.trains) out << "\ntrains: " << *s.trains;
  return out.str();
}

}  // namespace tarvelo::viewer
