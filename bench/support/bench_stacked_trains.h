#pragma once
// Benches over many long trains of the demo: a consist of engines then boxcars, and a view over
// the demo route with the trains stacked one over another on one node, each a metre behind the one
// before. Ends that lie together would meet at the slightest creep, and the frame would then push
// them apart every step; a metre apart they meet only at 20 m/s, so standing trains never do.

#include <memory>
#include <stdexcept>
#include <string>

#include "core/train_model.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/demo/demo_root.h"
#include "tarvelo/simulation/track/track_network.h"

#include <tarvelo/test_support/files.h>

namespace tarvelo::bench {

// TRAINS/CONSISTS/Long.con: `engines` cars of `engine_data` ("FILE FOLDER"), then boxcars.
inline void write_long_consist(const demo::ScratchDemoRoot& root, int cars, int engines,
                               const std::string& engine_data) {
  std::string text = "SIMISA@@@@@@@@@@JINX0D0t______\r\n\r\nTrain (\r\n\tTrainCfg ( \"Long\"\r\n";
  for (int i = 0; i < cars; ++i)
    text +=
        i < engines
            ? "\t\tEngine ( UiD ( " + std::to_string(i + 1) + " ) EngineData ( " + engine_data + " ) )\r\n"
            : "\t\tWagon ( UiD ( " + std::to_string(i + 1) + " ) WagonData ( DemoBoxcar DemoBoxcar ) )\r\n";
  test_support::write_file(root.root() / "TRAINS/CONSISTS/Long.con", text + "\t)\r\n)\r\n");
}

struct StackedTrains {
  // `trains` of Long.con on `node`, the first one's front as far up it as it fits.
  StackedTrains(const demo::ScratchDemoRoot& root, std::uint32_t node, int trains) {
    vfs = std::make_shared<core::Vfs>();
    core::mount_installation(*vfs, root.root(), core::read_vfs_config(root.root()));
    const core::VirtualPath folder = *core::VirtualPath::parse("ROUTES/Demo");
    network = simulation::load_track_network(*vfs, folder, nullptr);
    view = std::make_unique<viewer::TrainModel>(vfs, folder, formats::RoutePosition{}, network.get());
    double front = 2000.0;
    std::string error = "no place";
    while (!error.empty() && front > 0) {
      front -= 50.0;
      error = view->place_consist("Long", {node, front, true}, viewer::kRoleStanding);
    }
    for (int t = 1; t < trains && error.empty(); ++t)
      error = view->place_consist("Long", {node, front - t * kApart, true}, viewer::kRoleStanding);
    if (!error.empty()) throw std::runtime_error(error);
  }
  ~StackedTrains() { view.reset(); }

  static constexpr double kApart = 1.0;  // m between one train's front and the next one's

  std::shared_ptr<core::Vfs> vfs;
  std::unique_ptr<simulation::TrackNetwork> network;
  std::unique_ptr<viewer::TrainModel> view;
};

}  // namespace tarvelo::bench
