#pragma once
// What the probe's requests reach: the world the route scene would hold, the play client behind
// its seam, and the camera's place.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/tools/net_probe.h"
#include "tarvelo/viewer/shell/views/viewer_camera.h"

namespace tarvelo::renderer {
class ModelLibrary;
class ModelRenderer;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {
class SignalView;
}  // namespace tarvelo::viewer

namespace tarvelo::tools::net_probe {

using Fields = std::vector<std::string_view>;

struct Session {
  formats::RoutePosition origin;  // the route's start tile
  std::unique_ptr<simulation::TrackNetwork> network;
  std::unique_ptr<viewer::TrainView> view;
  std::unique_ptr<viewer::SignalView> signals;
  std::unique_ptr<renderer::ModelRenderer> renderer;
  std::unique_ptr<renderer::ModelLibrary> models;
  std::unique_ptr<NetProbeClient> client;  // null without a maker
  viewer::ViewerCamera camera;
  NetProbePlace place;
  simulation::SignalSystem* signal_system = nullptr;  // handed to the client by "signals"

  NetProbeWorld world() { return NetProbeWorld{*network, signal_system, *view, place}; }
  ~Session();
};

using Handler = std::string (*)(Session&, const Fields&);

struct Request {
  std::string_view word;
  Handler answer;
};

// The answer to one request line.
std::string answer(Session& session, std::string_view line);

}  // namespace tarvelo::tools::net_probe
