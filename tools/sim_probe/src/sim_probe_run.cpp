/*
 * Picks the program's mode from its arguments: a request loop without a route, an air or train
 * file, a tape, or a request loop on a loaded route. The two loops share answer_lines and differ
 * only in how the probe is made.
 */
#include "probe_air.h"
#include "probe_tape.h"
#include "probe_train.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/tools/sim_probe.h"

#include <istream>
#include <ostream>

namespace tarvelo::tools {
namespace {

// Flushing after each answer lets a caller wait for it before sending its next request.
int answer_lines(SimProbe& probe, std::istream& in, std::ostream& out) {
  std::string line;
  while (std::getline(in, line)) out << probe.answer(line) << '\n' << std::flush;
  return kSimProbeOk;
}

}  // namespace

int run_sim_probe(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                  std::ostream& err) {
  if (args.empty()) {
    SimProbe probe;
    return answer_lines(probe, in, out);
  }
  if (args.size() == 2 && args[0] == "--air") return run_air_probe(args[1], out, err);
  if (args.size() == 2 && args[0] == "--train") return run_train_probe(args[1], out, err);
  // Tested without a count, as it passes on however many arguments follow; it must stay above the
  // usage check, which demands exactly two.
  if (args[0] == "--tape-write") return run_tape_write({args.begin() + 1, args.end()}, in, out, err);
  if (args.size() == 2 && args[0] == "--tape-read") return run_tape_read(args[1], in, out);
  if (args.size() != 2 || args[0].empty() || args[1].empty()) {
    err << "usage: tarvelo-sim-probe [ROOT ROUTE | --air FILE | --train FILE]\n";
    return kSimProbeUsage;
  }
  core::Vfs vfs;
  core::mount_installation(vfs, args[0], core::read_vfs_config(args[0]));
  const auto folder = core::VirtualPath::parse("ROUTES")->join(args[1]);
  if (!folder) {
    err << "route folder not valid: " << args[1] << '\n';
    return kSimProbeLoadFailed;
  }
  std::string error;
  auto network = simulation::load_track_network(vfs, *folder, &error);
  if (!network) {
    err << error << '\n';
    return kSimProbeLoadFailed;
  }
  const formats::RouteFile route = formats::find_route_file(vfs, *folder);
  // A route file that fails to read does not stop the probe; -1 is passed as the default limit
  // instead.
  SimProbe probe(std::move(network), route.error.empty() ? route.speed_limit : -1.0f);
  return answer_lines(probe, in, out);
}

}  // namespace tarvelo::tools
