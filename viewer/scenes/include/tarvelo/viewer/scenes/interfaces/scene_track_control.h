#pragma once
// The track control window as the route scene holds it. The route scene holds one only with a
// track network and trains, offline or with the dispatcher's console, made by the maker the
// program hands it; the panels' subsystem implements it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "tarvelo/formats/route/route_position.h"

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

class PlayClient;
class SceneTrains;

// A camera move the window asks for: the point (world), whether a track pose gave the height and
// the heading, and the yaw to look along.
struct TrackControlTeleport {
  formats::RoutePosition point;
  bool face = false;
  float yaw = 0;
};

class SceneTrackControl {
 public:
  virtual ~SceneTrackControl() = default;
  virtual bool& open() = 0;
  virtual bool is_open() const = 0;
  // Before each draw: the camera relative to the scene origin, its view direction, the origin.
  virtual void set_camera(const glm::vec3& position, const glm::vec3& forward,
                          const formats::RoutePosition& scene_origin) = 0;
  virtual void draw(SceneTrains& trains, simulation::SignalSystem* signals) = 0;
  // A consist is being placed in the open window: Escape is the window's.
  virtual bool takes_escape() const = 0;
  virtual std::optional<TrackControlTeleport> take_teleport() = 0;
  virtual void set_signal_names(std::function<std::string(std::uint32_t)>) {}
  // The dispatcher's console beside the map, for a client that logged in as the console.
  virtual void draw_console(SceneTrains&, PlayClient&) {}
  // Network play: the window's commands become the client's requests to the server, which owns
  // the world. The client and the trains must outlive the window.
  virtual void use_play_client(PlayClient&, SceneTrains&) {}
};

// The network outlives the window; the origin is the map's.
using SceneTrackControlMaker = std::function<std::unique_ptr<SceneTrackControl>(
    const simulation::TrackNetwork&, const formats::RoutePosition&)>;

}  // namespace tarvelo::viewer
