#pragma once
// The one route the server runs: its content, track network, electrification counts, signals,
// paths, signal names and wagon cache, loaded once at start-up.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/path_file.h"
#include "tarvelo/formats/stock/wagon_definition.h"
#include "tarvelo/formats/world/world_tile.h"

namespace tarvelo::formats {
struct SignalConfig;
struct SignalScriptFile;
}  // namespace tarvelo::formats

namespace tarvelo::simulation {
class TrackNetwork;
class SignalSystem;
}  // namespace tarvelo::simulation

namespace tarvelo::server {

struct SignalName {
  std::string name;
  std::uint32_t item = 0;
};

struct ServerRoute {
  ServerRoute();
  ~ServerRoute();

  core::Vfs vfs;
  core::VirtualPath route_path;
  std::string folder_name;
  std::string route_id;
  std::uint32_t track_nodes = 0;
  std::uint32_t track_items = 0;
  std::uint32_t substations = 0;
  std::uint32_t electrosections = 0;
  std::unique_ptr<simulation::TrackNetwork> network;
  std::shared_ptr<const formats::SignalConfig> signal_config;
  std::shared_ptr<const formats::SignalScriptFile> signal_scripts;
  std::unique_ptr<simulation::SignalSystem> signals;
  std::vector<formats::TrackPath> paths;
  // Keyed by the lower-cased car file text; failed loads stay too, so no file is read twice.
  std::map<std::string, std::unique_ptr<formats::WagonDefinition>> wagon_cache;
  std::vector<SignalName> signal_names;  // sorted by lower-cased name, then item
  std::vector<std::string> notes;
};

// Null with the error set when the route is missing or its track database cannot be used;
// what else fails becomes a note.
std::unique_ptr<ServerRoute> load_route(const std::filesystem::path& root, const std::string& name,
                                        std::string& error);

// The item ids of every signal named so, letter case aside.
std::vector<std::uint32_t> find_signals_by_name(const ServerRoute& route, const std::string& name);

}  // namespace tarvelo::server
