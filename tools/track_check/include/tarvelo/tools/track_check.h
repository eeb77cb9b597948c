#pragma once
// tarvelo-track-check: loads the track network of an installation's routes and reports figures
// and checks route by route. The strict checks (vector-node passes, unknown track sections,
// dangling pins, joint gaps, world tiles that cannot be read) decide the exit code.

#include "tarvelo/formats/world/unreadable_world_tile.h"
#include "tarvelo/formats/world/world_tile.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::simulation {
class TrackNetwork;
}

namespace tarvelo::tools {

inline constexpr int kTrackCheckOk = 0;
inline constexpr int kTrackCheckFailed = 1;
inline constexpr int kTrackCheckUsage = 64;

// The arguments after the program name.
int run_track_check(const std::vector<std::string>& args, std::ostream& out);

// Data checks: passes that skip, repeat or reorder sections; components and their largest;
// (node, direction) states explored, with the revisits in the out value.
uint64_t count_bad_vector_passes(const simulation::TrackNetwork& network);
std::pair<uint64_t, uint64_t> count_components(const simulation::TrackNetwork& network);
uint64_t count_direction_states(const simulation::TrackNetwork& network, uint64_t& revisits);

// Writes the build notes, pin answers, the strict pass check and the graph line.
void check_track_data(const simulation::TrackNetwork& network, const std::string& route, std::ostream& out);
// Rides throw junctions: later checks of the route see what they left.
void check_rides(const simulation::TrackNetwork& network, std::ostream& out);
void check_signal_look_ahead(const simulation::TrackNetwork& network, std::ostream& out);
void check_joint_gaps(const simulation::TrackNetwork& network, const std::string& route, std::ostream& out);

struct TrackObjectPosition {
  int32_t tile_x = 0;
  int32_t tile_z = 0;
  double x = 0, y = 0, z = 0;
};
// (world tile x, world tile z, object id) of every TrackObj in the route's world files.
using TrackObjectKey = std::tuple<int32_t, int32_t, uint32_t>;
// What the route's world files hold of its track: every TrackObj's position, every Dyntrack, and
// for each of these objects that was left out its file and the reason.
struct WorldTrack {
  std::map<TrackObjectKey, TrackObjectPosition> track_objects;
  std::vector<formats::WorldObjectPlacement> dynamic_track;
  std::vector<std::string> left_out;
  std::vector<formats::UnreadableWorldTile> unreadable;
};
WorldTrack collect_world_track(const core::Vfs& vfs, const core::VirtualPath& route_folder);
// The tiles that cannot be read (strict failures: their objects are not compared), the objects
// left out, the TrackObj agreement and the Dyntrack line.
void check_track_objects(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                         const std::string& route, const simulation::TrackNetwork& network,
                         std::ostream& out);

void check_switch_shapes(const core::Vfs& vfs, const simulation::TrackNetwork& network, std::ostream& out);

}  // namespace tarvelo::tools
