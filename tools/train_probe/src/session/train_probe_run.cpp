/*
 * Sets up a probe from the command line, then answers requests from the input, one per line, until
 * the input ends. The installation is mounted before the route folder and its track network are
 * looked up, since both are read through that file system. A failure during this setup ends the
 * run with a load-failed code, whereas a failed request is just another answer and leaves the exit
 * code at ok.
 */
#include <istream>
#include <ostream>

#include "core/train_model.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/tools/train_probe.h"
#include "tarvelo/viewer/shell/settings/rts_config.h"

namespace tarvelo::tools {

int run_train_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                    std::ostream& err) {
  // A leading dash is refused so that an option such as --help prints the usage instead of being
  // mounted as a root folder.
  if (args.size() != 2 || args[0].empty() || args[1].empty() || args[0][0] == '-') {
    err << "usage: tarvelo-train-probe ROOT ROUTE\n";
    return kTrainProbeUsage;
  }
  auto vfs = std::make_shared<core::Vfs>();
  core::mount_installation(*vfs, args[0], core::read_vfs_config(args[0]));
  const auto folder = core::VirtualPath::parse("ROUTES")->join(args[1]);
  if (!folder) {
    err << "error route folder not valid: " << args[1] << '\n';
    return kTrainProbeLoadFailed;
  }
  std::string error;
  auto network = simulation::load_track_network(*vfs, *folder, &error);
  if (!network) {
    err << "error " << error << '\n';
    return kTrainProbeLoadFailed;
  }
  // The view's frame starts at the route's start tile.
  const formats::RouteFile route = formats::find_route_file(*vfs, *folder);
  formats::RoutePosition origin;
  if (route.start) {
    origin.tile_x = route.start->tile_x;
    origin.tile_z = route.start->tile_z;
  }
  TrainProbe probe(vfs, *folder, std::move(network), origin);
  // As the route scene hands it over: the RTS config.ini under the root.
  probe.view().settings.set_rts_config(viewer::read_rts_config(args[0]));
  // Each answer is flushed at once, because a caller that waits for it before sending its next
  // request would otherwise block.
  std::string line;
  while (std::getline(in, line)) out << probe.answer(line) << '\n' << std::flush;
  return kTrainProbeOk;
}

}  // namespace tarvelo::tools
