#pragma once
// tarvelo-train-probe: the train view over a route behind a line protocol, one request a line on
// standard input and one answer a line, for scripts and tests in any language. Lines the view
// writes itself come before the answer to the request that caused them.

#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/route_position.h"
#include "tarvelo/viewer/scenes/interfaces/route_world_object.h"

namespace tarvelo::core {
class Vfs;
}  // namespace tarvelo::core

namespace tarvelo::simulation {
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::renderer {
class ModelLibrary;
class ModelRenderer;
}  // namespace tarvelo::renderer

namespace tarvelo::viewer {
class TrainModel;
struct SceneInput;
struct ViewerCamera;
}  // namespace tarvelo::viewer

namespace tarvelo::tools {

namespace train_probe {
struct CabProbe;
struct DllSet;
}  // namespace train_probe

inline constexpr int kTrainProbeOk = 0;
inline constexpr int kTrainProbeLoadFailed = 1;
inline constexpr int kTrainProbeUsage = 2;

class TrainProbe {
 public:
  TrainProbe(std::shared_ptr<core::Vfs> vfs, core::VirtualPath route,
             std::unique_ptr<simulation::TrackNetwork> network, const formats::RoutePosition& origin);
  ~TrainProbe();
  TrainProbe(const TrainProbe&) = delete;
  TrainProbe& operator=(const TrainProbe&) = delete;

  // The one-line answer to one request line, without its line end.
  std::string answer(std::string_view line);
  viewer::TrainModel& view() { return *view_; }

 private:
  std::shared_ptr<core::Vfs> vfs_;
  std::unique_ptr<simulation::TrackNetwork> network_;  // outlives the view
  std::vector<viewer::RouteWorldObject> world_;        // the route's objects the view walks among
  std::unique_ptr<viewer::TrainModel> view_;
  // Frames: models made without a GPU, the camera, and the keys for the next update.
  std::unique_ptr<renderer::ModelRenderer> renderer_;
  std::unique_ptr<renderer::ModelLibrary> models_;
  std::unique_ptr<viewer::ViewerCamera> camera_;
  std::unique_ptr<viewer::SceneInput> keys_;
  std::unique_ptr<train_probe::DllSet> dll_;  // freed before the view, whose trains it drives
  std::unique_ptr<train_probe::CabProbe> cab_;
  std::unique_ptr<viewer::ViewerCamera> car_view_camera_;
};

// args: ROOT ROUTE. Loads ROUTES/ROUTE of the installation at ROOT, then answers `in` line by
// line on `out` until its end.
int run_train_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err);

}  // namespace tarvelo::tools
