/*
 * Runs the whole check for one route and returns its exit code. The set-up builds upward: files
 * are mounted, the track network is loaded, then signals, traffic control and speed limits are put
 * on that network. After the signal reports the work forks into a junction report, a replanning
 * report, or trains driven over the chosen paths by drive_path, which gets the shared state in a
 * PathRunContext. Failures of the set-up go to the output with a reason, the usage text to the
 * error stream.
 */
#include "path_run_context.h"
#include "path_runs.h"
#include "signal_database_report.h"
#include "tarvelo/core/installation.h"
#include "tarvelo/core/speed_units.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/core/virtual_path.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/formats/world/world_signals.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/speed_limits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/traffic/traffic_control.h"
#include "tarvelo/tools/path_check.h"
#include "tarvelo/tools/printf_text.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>

namespace tarvelo::tools {

namespace {

constexpr const char* kUsage =
    "usage: tarvelo-path-check <installation root> <route> <consist> [path...] [--seconds N] [--together] "
    "[--following M]\n";

struct ChosenPaths {
  std::vector<formats::TrackPath> paths;
  size_t not_chosen = 0;  // names of the command line that select no path
};

std::string unusable_reason(const formats::TrackPath& path) {
  return path.error.empty() ? "no points" : path.error;
}

// Usable paths labelled #1, #2, ... in listing order, then those the command line names. A name
// that selects nothing is reported, with the reason when the route has such a path but it cannot
// be driven: a mistyped name must not pass for a checked path. Without names every path that
// cannot be driven is reported, so that none is passed over unsaid.
ChosenPaths chosen_paths(const core::Vfs& vfs, const core::VirtualPath& route,
                         const std::vector<std::string>& names, std::ostream& out) {
  ChosenPaths chosen;
  std::vector<formats::TrackPath> unusable;
  size_t usable = 0;
  for (formats::TrackPath& path : formats::list_route_paths(vfs, route)) {
    if (!path.error.empty() || path.points.empty()) {
      if (names.empty()) out << "path " << path.name << ": " << unusable_reason(path) << '\n';
      unusable.push_back(std::move(path));
      continue;
    }
    // Only usable paths take a number, and it is counted before the names are looked at: if the
    // second of three listed paths is broken, the third is #2 whether or not it is chosen.
    path.path_name = "#" + std::to_string(++usable);
    const auto named = [&](const std::string& n) { return n == path.name || n == path.path_name; };
    if (names.empty() || std::any_of(names.begin(), names.end(), named))
      chosen.paths.push_back(std::move(path));
  }
  for (const std::string& name : names) {
    // An unusable path got no # label above, so it is found by its name or by the path_name it
    // came with.
    const auto selects = [&](const formats::TrackPath& p) { return name == p.name || name == p.path_name; };
    if (std::any_of(chosen.paths.begin(), chosen.paths.end(), selects)) continue;
    const auto broken = std::find_if(unusable.begin(), unusable.end(), selects);
    const std::string why = broken == unusable.end() ? "not found" : unusable_reason(*broken);
    out << "path " << name << ": " << why << '\n';
    // Each unmatched name counts, a repeated one again; above zero the check fails even if the
    // other paths run.
    ++chosen.not_chosen;
  }
  return chosen;
}

}  // namespace

int run_path_check(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<PathCheckOptions> o = parse_path_check_arguments(args);
  if (!o) {
    err << kUsage;
    return kPathCheckUsage;
  }
  const std::filesystem::path root(o->root);
  std::error_code ec;
  // A mistyped root would otherwise mount nothing and fail later with a misleading reason.
  if (!std::filesystem::is_directory(root, ec)) {
    out << "installation root " << o->root << ": not a folder\n";
    return kPathCheckFailed;
  }
  core::Vfs vfs;
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  const auto route = core::VirtualPath::parse("ROUTES/" + o->route);
  std::string error;
  // A route name that does not parse leaves the network null without a load, so the one test below
  // covers both failures.
  std::unique_ptr<simulation::TrackNetwork> network =
      route ? simulation::load_track_network(vfs, *route, &error) : nullptr;
  if (!network) {
    out << "network: " << (route ? error : "no route folder") << '\n';
    return kPathCheckFailed;
  }
  auto config = std::make_shared<const formats::SignalConfig>(formats::load_signal_config(vfs, *route));
  auto scripts =
      std::make_shared<const formats::SignalScriptFile>(formats::load_signal_scripts(vfs, *route, *config));
  formats::WorldSignals world = formats::load_world_signals(vfs, *route);
  // The paths are still driven, but past signals that are not there: the check cannot pass.
  for (const formats::UnreadableWorldTile& tile : world.unreadable)
    out << tile.text() << "; its signals are not run\n";
  simulation::SignalSystem signals(*network, config, scripts, std::move(world.signals));
  simulation::TrafficControl traffic(*network, simulation::TrafficSettings{3000.0, 30.0});
  // The callback keeps a reference to traffic, so signals may only be stepped while traffic lives.
  signals.set_first_callback(
      [&traffic](const simulation::Train& train) { return traffic.distance_left(train.id()); });
  const formats::RouteFile route_file = formats::find_route_file(vfs, *route);
  const float route_limit = route_file.error.empty() ? route_file.speed_limit : 0.0f;
  const simulation::SpeedLimits limits(*network, route_limit);
  out << printf_text("%s: %zu signal heads, %zu limit posts, route limit %.0f km/h\n", o->route.c_str(),
                     static_cast<size_t>(signals.head_count), limits.posts().size(),
                     core::kmh_of(double{limits.default_limit()}));
  signal_database_report(vfs, *route, network->database(), out);
  // A junction query ends the check here: path names, --replan and --together have no effect with
  // it.
  if (o->junction) return junction_report(*network, *o->junction, out);

  const ChosenPaths chosen = chosen_paths(vfs, *route, o->paths, out);
  const std::vector<formats::TrackPath>& paths = chosen.paths;
  if (paths.empty()) {
    out << "no paths\n";
    return kPathCheckFailed;
  }
  // Settled before a train moves: derailments and signals passed at danger show in the text but do
  // not change the code.
  const int code = chosen.not_chosen > 0 || !world.unreadable.empty() ? kPathCheckFailed : kPathCheckOk;
  if (o->replan) {
    replan_report(*network, paths, out);
    return code;
  }
  // The members are references, so nothing is copied: o, vfs, network and error have to stay alive
  // and in place during the runs.
  const PathRunContext context{o->following, vfs,     o->consist, *network, error,
                               traffic,      signals, o->seconds, limits};
  // Together, all trains share one run and can meet; otherwise each path has a run of its own on
  // the same signals and traffic control, which works because drive_path takes its trains off the
  // track at the end.
  if (o->together) {
    std::vector<const formats::TrackPath*> all;
    for (const formats::TrackPath& p : paths) all.push_back(&p);
    drive_path(context, all, out);
  } else {
    for (const formats::TrackPath& p : paths) drive_path(context, {&p}, out);
  }
  return code;
}

}  // namespace tarvelo::tools
