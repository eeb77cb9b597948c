/*
 * Compares a snapshot with an installed route. check_snapshot_route mounts the installation, loads
 * the track network and sets the junctions in it, then runs one check each for signal heads,
 * trains, car files and piece supplies. Each check gathers problem texts and a count of what fits,
 * and report_fit prints both and adds the problems to the running total that is returned. The
 * junctions change the network, so they have to be applied before the train check.
 */
#include <cstdio>
#include <unordered_set>

#include "tarvelo/core/installation.h"
#include "tarvelo/core/vfs.h"
#include "tarvelo/formats/route/track_database.h"
#include "tarvelo/formats/world/world_signals.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/tools/net_dump.h"

namespace tarvelo::tools {
namespace {

// Limits what is printed, not what is counted.
constexpr std::size_t kShownProblems = 10;

// Track items named by the units of the world's signal objects. A set, because it is asked once
// for each signal head.
std::unordered_set<std::uint32_t> signal_items(const formats::WorldSignals& world) {
  std::unordered_set<std::uint32_t> items;
  for (const formats::WorldObjectPlacement& object : world.signals)
    for (const formats::WorldSignalUnit& unit : object.signal_units) items.insert(unit.track_item);
  return items;
}

void check_signal_heads(std::uint32_t& total, const net::Snapshot& s, const simulation::TrackNetwork& network,
                        const std::unordered_set<std::uint32_t>& world_items) {
  const auto& items = network.database().items;
  std::vector<std::string> problems;
  std::uint64_t fit = 0;
  for (const net::SignalHeadRecord& head : s.signal_heads) {
    const std::uint32_t i = head.signal_item;
    // The item number comes from the file and is used as an index, so the range test has to stand
    // first: 999999 would otherwise read past the end of the table.
    if (i < items.size() && items[i].kind == formats::TrackItemKind::Signal) {
      if (world_items.count(i))
        ++fit;
      else
        problems.push_back("item " + std::to_string(i) + " has no world signal");
    } else {
      problems.push_back("item " + std::to_string(i) + " is no signal item");
    }
  }
  report_fit(total, problems, "signal heads", fit);
}

void check_trains(std::uint32_t& total, const net::Snapshot& s, const simulation::TrackNetwork& network) {
  std::vector<std::string> problems;
  std::uint64_t fit = 0;
  for (const net::TrainRecord& t : s.trains) {
    std::string error;
    // A placed train prints its line at once, while failures wait for report_fit, so these lines
    // come before the summary. A train that cannot be placed leaves its reason in the error text.
    if (const auto front = simulation::place_train_at(network, t, &error)) {
      std::printf("route: train %u front at node %u offset %.2f %s\n", t.id, front->node, front->offset,
                  front->forward ? "along" : "against");
      ++fit;
    } else {
      problems.push_back("train " + std::to_string(t.id) + ": " + error);
    }
  }
  report_fit(total, problems, "train positions", fit);
}

void check_car_files(std::uint32_t& total, const net::Snapshot& s, const core::Vfs& vfs) {
  std::vector<std::string> problems;
  std::uint64_t fit = 0;
  // Counts cars, not distinct files: the same engine in two trains counts twice, whether it is
  // found or missing.
  for (const net::TrainRecord& t : s.trains)
    for (const net::TrainCar& car : t.cars) {
      const simulation::CarReference ref = simulation::split_car_reference(car);
      const auto path = core::VirtualPath::parse("TRAINS/TRAINSET/" + ref.folder + "/" + ref.name +
                                                 (ref.is_engine ? ".eng" : ".wag"));
      // A reference that makes no valid virtual path is reported like a missing file.
      // DemoLoco/DemoLoco.eng is looked up as TRAINS/TRAINSET/DemoLoco/DemoLoco.eng.
      if (path && vfs.exists(*path))
        ++fit;
      else
        problems.push_back(net::utf16_to_utf8(car.reference) + " is not installed");
    }
  report_fit(total, problems, "car files", fit);
}

void check_piece_supplies(std::uint32_t& total, const net::Snapshot& s,
                          const simulation::TrackNetwork& network) {
  std::vector<std::string> problems;
  std::uint64_t fit = 0;
  for (const net::PieceSupply& p : s.piece_supplies) {
    const simulation::NetworkNode* node = network.node(p.node);
    // The lookup gives null for a number it has no node for, so that case and a node of another
    // kind share one message.
    if (node && node->kind == formats::kTrackVectorNode)
      ++fit;
    else
      problems.push_back("piece supply node " + std::to_string(p.node) + " is no vector node");
  }
  report_fit(total, problems, "piece supplies", fit);
}

}  // namespace

// With 2 fits and 12 problems it prints "2 car files fit, 12 do not" and ten problem lines, and
// adds 12 to the total.
void report_fit(std::uint32_t& total, const std::vector<std::string>& problems, const char* label,
                std::uint64_t fit) {
  std::printf("route: %zu %s fit", static_cast<std::size_t>(fit), label);
  if (!problems.empty()) std::printf(", %zu do not", problems.size());
  std::printf("\n");
  for (std::size_t i = 0; i < problems.size() && i < kShownProblems; ++i)
    std::printf("  %s\n", problems[i].c_str());
  total += static_cast<std::uint32_t>(problems.size());
}

std::uint32_t check_snapshot_route(const net::Snapshot& s, const std::filesystem::path& root,
                                   const std::string& route) {
  core::Vfs vfs;
  core::mount_installation(vfs, root, core::read_vfs_config(root));
  // The index is built after the mounts and before the first lookup of a route or car file.
  vfs.rebuild_index();
  const std::optional<core::VirtualPath> folder = core::VirtualPath::parse("ROUTES/" + route);
  if (!folder) {
    std::printf("bad route name %s\n", route.c_str());
    return 1;
  }
  std::string error;
  const std::unique_ptr<simulation::TrackNetwork> network =
      simulation::load_track_network(vfs, *folder, &error);
  if (!network) {
    std::printf("route %s: %s\n", route.c_str(), error.c_str());
    return 1;
  }
  std::uint32_t total = 0;
  // The settings stay applied while the trains are placed.
  const simulation::EditReport junctions = simulation::apply_junctions(*network, s.junctions);
  report_fit(total, junctions.messages, "junctions", junctions.applied);
  const formats::WorldSignals world = formats::load_world_signals(vfs, *folder);
  // A world tile that could not be read counts as a problem by itself. Heads whose signals it
  // holds may be reported again below as having no world signal.
  for (const formats::UnreadableWorldTile& tile : world.unreadable) {
    std::printf("route: %s\n", tile.text().c_str());
    ++total;
  }
  check_signal_heads(total, s, *network, signal_items(world));
  check_trains(total, s, *network);
  check_car_files(total, s, vfs);
  check_piece_supplies(total, s, *network);
  return total;
}

}  // namespace tarvelo::tools
