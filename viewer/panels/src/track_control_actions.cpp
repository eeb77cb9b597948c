// The track control panel's commands turned into the play client's requests: console commands
// for junctions, signals and removals, a placement request for consists, and a route found from
// whichever end of the train reaches the destination without reversing in the shorter way.

#include "tarvelo/viewer/panels/track_control_actions.h"

#include "tarvelo/viewer/panels/console/consist_file.h"

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/track/track_run.h"
#include "tarvelo/simulation/traffic/path_tracing.h"
#include "tarvelo/simulation/trains/train.h"
#include "tarvelo/viewer/shell/text/text_table.h"

#include <utility>

namespace tarvelo::viewer {
namespace {

// Builds the set of callbacks through which the panel asks the play client for changes; nothing
// here alters the simulation directly. The callbacks taking a train translate its local id with
// net_id first, and an id of 0 ends the request there. Routing goes furthest: shortest_way traces
// from both ends of the train, the differing junctions on the winning way are requested, and then
// the route itself is sent.
struct ChosenWay {
  simulation::TrackRun run;
  bool rear_first = false;
};

// Traces a one-point path to the destination from the front and then from the rear, and keeps the
// shorter. With 800 m from the front and 500 m from the rear, the rear wins; at equal lengths the
// front stays, because the comparison is strict. The result is empty when neither end gets there
// in a single run.
std::optional<ChosenWay> shortest_way(const simulation::TrackNetwork& network, const simulation::Train& train,
                                      const simulation::TrackLocation& destination) {
  std::optional<ChosenWay> chosen;
  for (const bool rear : {false, true}) {
    const auto end = rear ? train.rear() : train.front();
    if (!end) continue;
    simulation::RoutePath path;
    path.name = "route";
    path.start = {end->node, end->offset, end->forward};
    // Only the rear start is turned, so that the two searches leave the train in opposite
    // directions.
    if (rear) path.start = simulation::turned_round(path.start);
    simulation::PathPoint last;
    last.kind = simulation::kPointEnd;
    last.node = destination.node;
    last.offset = destination.offset;
    path.points.push_back(last);
    path.valid = true;
    simulation::TracedPath traced = simulation::trace_path(network, path);
    if (!traced.error.empty() || traced.runs.size() != 1) continue;  // a way with a reversal
    if (!chosen || traced.runs[0].length() < chosen->run.length())
      chosen = ChosenWay{std::move(traced.runs[0]), rear};
  }
  return chosen;
}

}  // namespace

// The callbacks keep client and network as plain pointers, so both must outlive the returned
// actions; vfs is shared and kept alive by them. A null network or an empty train_by_id only turns
// route_train into a no-op.
TrackControlActions make_track_control_actions(PlayClient* client, std::shared_ptr<const core::Vfs> vfs,
                                               std::function<simulation::Train*(uint64_t)> train_by_id,
                                               const simulation::TrackNetwork* network) {
  TrackControlActions actions;
  actions.throw_junction = [client](uint32_t junction, uint32_t branch) {
    client->send_console_command("junction " + std::to_string(junction) + " " + std::to_string(branch));
  };
  actions.set_signal = [client](uint32_t signal, std::optional<formats::SignalAspect> aspect) {
    client->send_console_command(
        "signal " + std::to_string(signal) + " " +
        (aspect ? std::to_string(static_cast<unsigned>(*aspect)) : std::string("auto")));
  };
  actions.place_consist = [client, vfs](const std::string& consist, const simulation::TrackLocation& place) {
    // Preset for the case without a vfs; otherwise load_consist_file gets the chance to fill in
    // its own reason.
    std::string error = "no content file system";
    std::optional<net::ConsolePlace> request;
    if (vfs) request = load_consist_file(*vfs, consist, &error);
    if (!request) {
      client->queue_command(consist_display_name(consist) + ": " + error);
      return;
    }
    // The file supplies the consist, the chosen location supplies where it stands and which way it
    // faces.
    request->node = place.node;
    request->offset = place.offset;
    request->forward = place.forward;
    client->place_train(*request);
  };
  actions.remove_train = [client](uint64_t train) {
    if (const uint32_t id = client->net_id(train))
      client->send_console_command("remove " + std::to_string(id));
  };
  actions.route_train = [client, train_by_id, network](uint64_t train,
                                                       const simulation::TrackLocation& destination) {
    const uint32_t id = client->net_id(train);
    simulation::Train* local = id && train_by_id ? train_by_id(train) : nullptr;
    if (!local || !network || !local->network()) return;
    const std::optional<ChosenWay> way = shortest_way(*network, *local, destination);
    if (!way) {
      client->queue_command(trf("train %u: no way to there", id));
      return;
    }
    for (const simulation::RunPass& pass : way->run.passes) {
      const simulation::JunctionState* junction = network->junction(pass.node);
      // Only junctions lying wrong are requested: one needed on branch 1 is sent if it lies on 0
      // and left alone if it is already on 1. A pass over a node without junction state is
      // skipped.
      if (junction && junction->branch != pass.branch) client->send_junction(pass.node, pass.branch);
    }
    // Sent after the junction requests; rear_first tells which end the length was measured from.
    client->send_route(id, static_cast<float>(way->run.length()), way->rear_first);
  };
  actions.cancel_route = [client](uint64_t train) {
    // A length of -1 stands for cancelling, as a real way has no negative length.
    if (const uint32_t id = client->net_id(train)) client->send_route(id, -1.0f, false);
  };
  actions.route_left = [client](uint64_t train) -> std::optional<std::pair<float, bool>> {
    const uint32_t id = client->net_id(train);
    if (!id) return std::nullopt;
    return client->route_left_of(id);
  };
  return actions;
}

}  // namespace tarvelo::viewer
