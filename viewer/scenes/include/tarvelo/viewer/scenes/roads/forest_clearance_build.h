#pragma once
// The forest clearance of a route: the centre lines of its track and of its roads.

#include <memory>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/route/track_sections.h"
#include "tarvelo/renderer/terrain/forest_clearance.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::viewer {

// A curve or skewed section is cut into one piece per started 4 m, at most this many.
inline constexpr int max_clearance_pieces = 4096;

// Adds the segments of every vector section of the database whose track section is known and
// longer than 0: one for a straight section, one per started 4 m for a curved or skewed one.
void add_clearance_segments(renderer::ForestClearance& clearance, const formats::TrackDatabase& database,
                            const formats::TrackSections& sections, float half_width);

// Track (1.5 m each side, when a network is given) and roads of the road database (3.5 m), with
// the network's track sections or, without one, the route's tsection.dat. Never fails: what
// cannot be read is left out, silently.
std::shared_ptr<renderer::ForestClearance> make_forest_clearance(const core::Vfs& vfs,
                                                                 const core::VirtualPath& route_folder,
                                                                 const simulation::TrackNetwork* network);

}  // namespace tarvelo::viewer
