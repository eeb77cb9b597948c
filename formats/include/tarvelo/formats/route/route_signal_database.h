#pragma once
// The route signal database (<RouteID>.rtsdb): the route's signal units with their world
// positions, paired with the signal items of the track database by position.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/formats/route/track_database.h"

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct SignalUnit {
  std::int32_t tile_x = 0;
  std::int32_t tile_z = 0;
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  std::uint32_t num_sig_items = 0;
  std::string name;  // case kept
  std::uint32_t unit_flags = 0;
  std::string default_aspect;  // case kept
};

struct RouteSignalDatabase {
  std::vector<SignalUnit> units;
  std::string error;  // empty when read, or when the route has no such file
};

// Finds the route's .rtsdb (by its RouteID, else the first one the folder lists) and reads it.
RouteSignalDatabase load_route_signal_database(const core::Vfs& vfs, const core::VirtualPath& route_folder);
RouteSignalDatabase parse_route_signal_database(std::string_view bytes);

// Track item index -> unit index: exact pairs (same tile, 0.2 m per axis) first, then the
// nearest remaining pairs within max_distance metres. Units without a name take no part.
std::map<std::uint32_t, std::uint32_t> match_signal_units(const TrackDatabase& tdb,
                                                          const RouteSignalDatabase& db, double max_distance);

// One unit index per track item (-1 for none): the first unit at the item's place.
std::vector<std::int32_t> signal_unit_indices(const std::vector<TrackItem>& items,
                                              const RouteSignalDatabase& db);

}  // namespace tarvelo::formats
