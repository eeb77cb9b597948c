#pragma once
// How the route's path files resolve on its network, as the simulation would drive them.

#include <iosfwd>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::simulation {
class TrackNetwork;
}

namespace tarvelo::tools {

void check_paths(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                 const simulation::TrackNetwork& network, std::ostream& out);

}  // namespace tarvelo::tools
