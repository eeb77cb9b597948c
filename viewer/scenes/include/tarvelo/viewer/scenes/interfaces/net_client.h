#pragma once
// The viewer's side of a network game as the route scene sees it. The scene holds one only with a
// track network, a snapshot and a connection; the play client's library implements it and the
// program hands the scene its maker, since this library cannot name the higher one.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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
  // Logged in as a dispatcher's console.
  virtual bool console() const { return false; }
};

// Made by the scene's attach once its trains exist.
using PlayClientMaker = std::function<std::unique_ptr<PlayClient>(const SceneSetup&, SceneTrains&)>;

}  // namespace tarvelo::viewer
