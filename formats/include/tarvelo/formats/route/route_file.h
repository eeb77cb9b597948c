#pragma once
// The route file (.trk): the route's id, start position, speed limits, electrification and its
// environment files.

#include "tarvelo/formats/route/route_position.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::core {
class Vfs;
class VirtualPath;
}  // namespace tarvelo::core

namespace tarvelo::formats {

struct RouteEnvironment {
  std::string name;  // e.g. "SpringClear", as written
  std::string file;  // a name inside the route's ENVFILES folder

  bool operator==(const RouteEnvironment&) const = default;
};

struct RouteFile {
  std::string route_id;
  std::filesystem::path folder;
  std::optional<RoutePosition> start;
  std::vector<RouteEnvironment> environments;
  float speed_limit = 0;
  float temp_restricted_speed = 0;
  bool electrified = false;
  std::string error;

  bool operator==(const RouteFile&) const = default;
};

RouteFile find_route_file(const core::Vfs& vfs, const core::VirtualPath& folder);
RouteFile parse_route(std::string_view bytes);

}  // namespace tarvelo::formats
