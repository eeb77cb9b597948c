#pragma once
// The viewer's side of a network game as the route scene sees it. The scene holds one only with a
// track network, a snapshot and a connection; the play client's library implements it and the
// program hands the scene its maker, since this library cannot name the higher one. The console
// state and log change only while the client handles the frame's received packages, on the main
// thread.

#include "tarvelo/net/world_messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

class SceneTrains;
struct SceneSetup;

// The camera in the world: tile and metres within it.
struct PlayerPosition {
  std::int32_t tile_x = 0;
  std::int32_t tile_z = 0;
  double x = 0, y = 0, z = 0;
  bool valid = false;
};

// What the server tells the player, for the screen: a message of the dispatcher's, the server's
// pause and resume, and its end.
struct ServerNotice {
  enum class Kind : std::uint8_t { message, paused, running, server_gone };
  Kind kind = Kind::message;
  std::string text;  // a message's text, UTF-8 without control characters
};

class PlayClient {
 public:
  virtual ~PlayClient() = default;
  // Once a frame, just before the trains' own update.
  virtual void update(simulation::TrackNetwork&, simulation::SignalSystem*, SceneTrains&,
                      const PlayerPosition&) {}
  // The server's pause: the scene's time stands while it holds.
  virtual bool paused() const { return false; }
  // The server's time of day, seconds since midnight, handed out once.
  virtual std::optional<double> take_server_time() { return std::nullopt; }
  // The notices that arrived since the last call, oldest first.
  virtual std::vector<ServerNotice> take_notices() { return {}; }

  // The connection logged in as the dispatcher's console.
  virtual bool console_login() const = 0;
  // Absent until the server's first console state arrives.
  virtual const std::optional<net::ConsoleState>& console_state() const = 0;
  // UTF-8 lines, oldest first: the server's replies, the echoes of the sends, local errors.
  virtual const std::vector<std::string>& console_log() const = 0;
  // Sends one console text and echoes "> text" into the log.
  virtual void send_console_command(const std::string& text) = 0;
  // Appends a line to the console log only.
  virtual void queue_command(const std::string& line) = 0;
  // Sends the request and echoes "> NAME: N cars"; a request without cars is dropped.
  virtual void place_train(const net::ConsolePlace& request) = 0;
  // The server's id of a local train; 0 when the server does not know it.
  virtual std::uint32_t net_id(std::uint64_t local_train) const = 0;
  // The local train the server's id stands for.
  virtual std::optional<std::uint64_t> local_train_id(std::uint32_t net_id) const = 0;
  // Throws a junction by its 1-based node index; 0 names none and sends nothing.
  virtual void send_junction(std::uint32_t node, std::uint32_t branch) = 0;
  // Asks for a route of that length, or cancels it with metres below 0; id 0 sends nothing.
  virtual void send_route(std::uint32_t net_id, float metres, bool rear_first) = 0;
  // The way left of a train's route as the server last told it: metres and rear first.
  virtual std::optional<std::pair<float, bool>> route_left_of(std::uint32_t net_id) const = 0;
};

// Made by the scene's attach once its trains exist.
using PlayClientMaker = std::function<std::unique_ptr<PlayClient>(const SceneSetup&, SceneTrains&)>;

}  // namespace tarvelo::viewer
