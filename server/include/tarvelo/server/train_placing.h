#pragma once
// Trains that the dispatcher puts on the track: a consist at the start of a path, at a node, or
// from the car list of a remote console's request.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tarvelo/net/world_messages.h"
#include "tarvelo/server/game_server.h"
#include "tarvelo/server/route_services.h"

namespace tarvelo::server {

struct TrackPlace {
  std::uint32_t node = 0;
  double offset = 0;
  bool forward = true;
};

// STATIC, standing, its class from its cars; the caller sets the place.
NewTrain make_new_train(ConsistCars consist, std::uint32_t number);
// The index spaces trains out from the path's start by their length and 30 m.
std::optional<NewTrain> train_at_path_start(ServerRoute& route, std::string_view consist,
                                            std::string_view path, std::uint32_t number, std::string& error,
                                            std::uint32_t index);
std::optional<NewTrain> train_at_node(ServerRoute& route, std::string_view consist, const TrackPlace& place,
                                      std::uint32_t number, std::string& error);
// The reply to a remote console's console_place.
std::string console_add_train(GameServer& game, ServerRoute& route, const net::ConsolePlace& request);

}  // namespace tarvelo::server
