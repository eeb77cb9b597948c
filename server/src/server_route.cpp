/*
 * Loads what the server needs of one route into a ServerRoute. load_route mounts the installation,
 * finds the folder and then loads in order of dependence, since the signals and their names both
 * need the track network. A missing folder or track database fails the load, while trouble with
 * the electrification or the signals only adds a note and the server goes on without that data.
 */
#include "tarvelo/server/server_route.h"

#include <algorithm>

#include "tarvelo/core/installation.h"
#include "tarvelo/core/utf8.h"
#include "tarvelo/formats/route/electrification_file.h"
#include "tarvelo/formats/route/route_file.h"
#include "tarvelo/formats/route/route_signal_database.h"
#include "tarvelo/formats/signals/signal_config.h"
#include "tarvelo/formats/signals/signal_script_file.h"
#include "tarvelo/formats/world/world_signals.h"
#include "tarvelo/simulation/signals/signal_system.h"
#include "tarvelo/simulation/track/track_network.h"

namespace tarvelo::server {
namespace {

// A name given in any letter case finds the folder as the content stores it.
std::string stored_folder_name(const core::Vfs& vfs, const std::string& name) {
  // Without a match the name is returned as given, and load_route's folder check then decides. If
  // folders differ only in letter case, the last one listed wins.
  std::string found = name;
  const std::string wanted = core::to_lower_utf8(name);
  if (const auto routes = core::VirtualPath::parse("ROUTES"))
    for (const core::VfsListEntry& e : vfs.list(*routes))
      if (e.is_directory && core::to_lower_utf8(e.path.file_name()) == wanted) found = e.path.file_name();
  return found;
}

// Needs route.network. When the configuration has an error, route.signals stays null, which users
// of the route must allow for.
void load_signals(ServerRoute& route) {
  auto config =
      std::make_shared<formats::SignalConfig>(formats::load_signal_config(route.vfs, route.route_path));
  if (!config->error.empty()) {
    route.notes.push_back("sigcfg: " + config->error + "; the server runs without signals");
    return;
  }
  auto scripts = std::make_shared<formats::SignalScriptFile>(
      formats::load_signal_scripts(route.vfs, route.route_path, *config));
  // A script that fails to compile is only noted; the signal system is still built with the rest.
  for (const formats::SignalScript& s : scripts->scripts)
    if (!s.error.empty()) route.notes.push_back("signal script " + s.name + " did not compile");
  route.signal_config = config;
  route.signal_scripts = scripts;
  formats::WorldSignals world = formats::load_world_signals(route.vfs, route.route_path);
  for (const formats::UnreadableWorldTile& tile : world.unreadable)
    route.notes.push_back(tile.text() + "; its signals are not in the game");
  // The configuration and the scripts are shared with the route, so they live as long as either
  // holder does.
  route.signals =
      std::make_unique<simulation::SignalSystem>(*route.network, config, scripts, std::move(world.signals));
}

void load_signal_names(ServerRoute& route) {
  const formats::RouteSignalDatabase db = formats::load_route_signal_database(route.vfs, route.route_path);
  // Without units the name list stays empty, and a search by name finds nothing.
  if (db.units.empty()) return;
  for (const auto& [item, unit] : formats::match_signal_units(route.network->database(), db, 30.0))
    if (unit < db.units.size() && !db.units[unit].name.empty())
      route.signal_names.push_back({db.units[unit].name, item});
  // Sorted without regard to letter case, then by item: "B2" with item 9, "a1" with item 7 and
  // "A1" with item 3 come out as items 3, 7, 9.
  std::stable_sort(route.signal_names.begin(), route.signal_names.end(),
                   [](const SignalName& a, const SignalName& b) {
                     const std::string la = core::to_lower_utf8(a.name), lb = core::to_lower_utf8(b.name);
                     return la != lb ? la < lb : a.item < b.item;
                   });
}

}  // namespace

ServerRoute::ServerRoute() = default;
// The destructor belongs where SignalSystem is a complete type, because the unique_ptr that owns
// it must be able to delete it.
ServerRoute::~ServerRoute() = default;

// Returns null with error set on failure. Lesser problems go to the route's notes, which the
// caller has to show.
std::unique_ptr<ServerRoute> load_route(const std::filesystem::path& root, const std::string& name,
                                        std::string& error) {
  auto route = std::make_unique<ServerRoute>();
  core::mount_installation(route->vfs, root, core::read_vfs_config(root));
  // The index is rebuilt after mounting and before the first lookup, as the folder search below
  // relies on the mounted content.
  route->vfs.rebuild_index();
  route->folder_name = stored_folder_name(route->vfs, name);
  const auto path = core::VirtualPath::parse("ROUTES/" + route->folder_name);
  // An empty name needs its own check: the path would otherwise be ROUTES itself, which may well
  // be a folder.
  if (name.empty() || !path || !route->vfs.is_directory(*path)) {
    error = "no route " + name + " under " + root.generic_string() + "/ROUTES";
    return nullptr;
  }
  route->route_path = *path;
  const formats::RouteFile trk = formats::find_route_file(route->vfs, route->route_path);
  // A route file without an id leaves the folder's name to serve as one, so route_id is not empty.
  route->route_id = trk.route_id.empty() ? route->folder_name : trk.route_id;
  std::string network_error;
  route->network = simulation::load_track_network(route->vfs, route->route_path, &network_error);
  if (!route->network) {
    // The prefix is added only if the loader has not already put it there, so it never appears
    // twice.
    error =
        network_error.starts_with("track database: ") ? network_error : "track database: " + network_error;
    return nullptr;
  }
  route->track_nodes = static_cast<std::uint32_t>(route->network->database().nodes.size());
  route->track_items = static_cast<std::uint32_t>(route->network->database().items.size());
  const formats::Electrification electric = formats::load_electrification(route->vfs, route->route_path);
  route->substations = static_cast<std::uint32_t>(electric.electrotype.substations.size());
  route->electrosections = static_cast<std::uint32_t>(electric.electrodb.sections.size());
  if (!electric.error.empty()) route->notes.push_back("electrification: " + electric.error);
  load_signals(*route);
  for (formats::TrackPath& p : formats::list_route_paths(route->vfs, route->route_path))
    if (p.error.empty() && !p.nodes.empty()) route->paths.push_back(std::move(p));
  load_signal_names(*route);
  return route;
}

// Several items may share a name, so all matches are returned. They come in ascending item order,
// because load_signal_names sorted equal names by item.
std::vector<std::uint32_t> find_signals_by_name(const ServerRoute& route, const std::string& name) {
  std::vector<std::uint32_t> out;
  const std::string wanted = core::to_lower_utf8(name);
  for (const SignalName& s : route.signal_names)
    if (core::to_lower_utf8(s.name) == wanted) out.push_back(s.item);
  return out;
}

}  // namespace tarvelo::server
