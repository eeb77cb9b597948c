#pragma once
// What the dispatcher console asks of the loaded route: its consists, the cars of a consist
// built through the route's wagon cache, its paths and the place where a path starts.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/server/server_route.h"
#include "tarvelo/simulation/net/net_records.h"
#include "tarvelo/simulation/track/track_traveller.h"
#include "tarvelo/simulation/trains/train.h"

namespace tarvelo::server {

struct ConsistCars {
  std::vector<simulation::Train::CarSpec> cars;  // point into the route's wagon cache
  std::vector<net::TrainCar> network_cars;
  float speed = 0;
  std::string error;  // empty on success, and then there is at least one car
};

// The names of the .con files of TRAINS/CONSISTS_RTS and TRAINS/CONSISTS, sorted, each once.
std::vector<std::string> list_consists(const ServerRoute& route);
ConsistCars load_consist(ServerRoute& route, const std::string& name, std::uint32_t train_number);
ConsistCars build_consist_cars(ServerRoute& route,
                               const std::vector<formats::ConsistDefinition::Entry>& entries, float speed,
                               std::uint32_t train_number);

// The first path whose name, else TrPathName, equals the text, letter case aside.
const formats::TrackPath* find_path(const ServerRoute& route, const std::string& text);
// Where a train's front stands when its rear is at the path's start, less the spacing.
std::optional<simulation::TrackTraveller> path_start_place(const ServerRoute& route,
                                                           const formats::TrackPath& path, double length,
                                                           double spacing);

}  // namespace tarvelo::server
