#pragma once
// How the route's signal database matches the signal items of its track database.

#include <iosfwd>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core
namespace tarvelo::formats {
struct TrackDatabase;
}

namespace tarvelo::tools {

void signal_database_report(const core::Vfs& vfs, const core::VirtualPath& route_folder,
                            const formats::TrackDatabase& tdb, std::ostream& out);

}  // namespace tarvelo::tools
