#pragma once
// tarvelo-net-probe: the simulator's network start up to the window, then the world the route
// scene would hold (the track network, a windowless train view, the signal view without renderers
// and the play client), behind a line protocol: one request a line on standard input, one answer
// a line. Lines the start, the client and the view write come before the answer they belong to.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {
class TrainView;
struct SceneSetup;
}  // namespace tarvelo::viewer

namespace tarvelo::tools {

inline constexpr int kNetProbeUsage = 2;

// Where the player is: the camera as a tile and metres within it.
struct NetProbePlace {
  std::int32_t tile_x = 0;
  std::int32_t tile_z = 0;
  double x = 0, y = 0, z = 0;
};

// What the client's update and answers reach, as the route scene hands it over.
struct NetProbeWorld {
  simulation::TrackNetwork& network;
  simulation::SignalSystem* signals = nullptr;  // set once "signals" found it loaded
  viewer::TrainView& view;
  NetProbePlace camera;
};

// The play client as the probe drives it. Its maker gets the start's setup (connection, snapshot,
// leftover messages, console flag) as the route scene's attach does.
class NetProbeClient {
 public:
  virtual ~NetProbeClient() = default;
  // Once a frame, just before the train view's update.
  virtual void update(NetProbeWorld& world) = 0;
  // The answer line to a request about the client's state ("trains", "driven", "train", "car",
  // "time", "paused", "log", "line", "drive", the dispatcher's "console", "throw", "signal",
  // "place", "remove", "route", "cancel", "routeleft", and the driver's stand-in on our trains:
  // "speed", "uncouple", "couple"); nothing for a request it does not know.
  virtual std::optional<std::string> answer(const std::vector<std::string_view>& fields,
                                            NetProbeWorld& world) = 0;
  // Whether the local train is a train of another player or of the server.
  virtual bool remote_train(std::uint64_t local_id) const = 0;
};

using NetProbeClientMaker = std::function<std::unique_ptr<NetProbeClient>(viewer::SceneSetup& setup)>;

// args: the simulator's network options. The start's exit code when it ends before the window
// (2 for the usage line without "--mp-connect"), else 0 at the end of `in`. Without a maker the
// requests about the client's state answer "error no play client".
int run_net_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err, const NetProbeClientMaker& make_client = {});

}  // namespace tarvelo::tools
