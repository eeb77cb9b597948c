// The server's snapshot applied once, on the client's first update.
#include "net_client_impl.h"
#include "tarvelo/simulation/electrification/electrification.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/viewer/train/train_view.h"

namespace tarvelo::viewer {

// Order matters: junctions and supply are set first, then our trains are placed, then the others,
// and messages held back until now come last, when the trains they name are already in the maps.
void NetClient::apply_snapshot_once(simulation::TrackNetwork& network, TrainView& view, double now) {
  Impl& s = *impl_;
  const net::Snapshot& snapshot = s.snapshot;

  std::size_t junctions = 0;
  for (const net::JunctionRecord& junction : snapshot.junctions)
    if (simulation::apply_junction_setting(network, junction)) ++junctions;

  if (view.electrification()) {
    simulation::Electrification& supply = *view.electrification();
    // Only the lowest bit of flags is read here: flags 3 passes true for off, flags 2 passes
    // false.
    for (const net::SubstationState& station : snapshot.substations)
      supply.set_substation_off(station.substation, (station.flags & 1u) != 0, station.voltage);
    for (const net::PhaseVoltages& phases : snapshot.phase_voltages)
      supply.set_substation_taps(phases.substation, phases.voltages);
    for (const net::SectionSource& section : snapshot.section_sources)
      supply.set_section_power(section.section, section.source);
    for (const net::PieceSupply& piece : snapshot.piece_supplies)
      supply.set_phase(piece.node, piece.piece, piece.source);
  }
  if (!snapshot.substations.empty())
    say("line: " + std::to_string(snapshot.substations.size()) + " substations, " +
        std::to_string(snapshot.section_sources.size()) + " section sources, " +
        std::to_string(snapshot.piece_supplies.size()) + " pieces of track from the server");

  // Heads are only queued here, behind those already waiting.
  for (const net::SignalHeadRecord& head : snapshot.signal_heads) s.pending_heads.push_back(head);

  std::size_t on_track = 0;
  // The local id of the train driven here, 0 until one has been placed. Later trains of ours then
  // take the shorter branch below.
  std::uint64_t driven = 0;
  for (const net::TrainRecord& record : snapshot.trains) {
    // Trains without an assignment, or assigned to someone else, are left to the second loop.
    if (!record.assignment || !record.assignment->yours) continue;
    OwnTrain& own = s.own_trains[record.id];
    own = OwnTrain{};
    own.record = record;
    // A missing or non-finite position is cleared, but the entry stays in own_trains, so a later
    // message can still find the train and put it on the track.
    if (!own.record.position || !finite_position(*own.record.position)) {
      own.record.position.reset();
      say("our train " + std::to_string(record.id) + " is off the track");
      continue;
    }
    // The first of ours that can be placed is the driven one. If the first record fails, driven is
    // still 0 and the second gets its turn at restore_server_trains; the rest go through
    // put_own_train_on_track with false.
    if (driven != 0) {
      if (put_own_train_on_track(own, false, view, network)) ++on_track;
      continue;
    }
    std::string error;
    const std::optional<simulation::TrackLocation> place =
        simulation::place_train_at(network, own.record, &error);
    std::optional<TrainToPlace> train;
    // If no place was found, train stays empty and error keeps the reason from place_train_at.
    if (place) train = make_train_to_place(own.record, *place, &error);
    if (train) {
      view.set_server_dll_mode(record.state == 0 ? 0 : record.state == 1 ? 1 : -1);
      error = view.restore_server_trains(std::move(*train));
    }
    // Moving from *train doesn't empty the optional, so !train still means that nothing was built.
    // An empty error from restore_server_trains means success, but a first train must also exist,
    // as its id is read next.
    if (!train || !error.empty() || !view.first_train()) {
      say("our train " + std::to_string(record.id) + ": " + (error.empty() ? "not placed" : error));
      continue;
    }
    own.local_train = view.first_train()->id();
    mark_network_train(view, own.local_train, record.train_class, true);
    driven = own.local_train;
    ++on_track;
    say("train " + std::to_string(record.id) + " " + quoted_label(record) + " is ours: driven here, " +
        std::to_string(record.cars.size()) + " cars");
  }

  for (const net::TrainRecord& record : snapshot.trains) {
    if (record.assignment && record.assignment->yours) continue;
    RemoteTrain& remote = s.remote_trains[record.id];
    remote = RemoteTrain{};
    remote.record = record;
    // The position is cleared here and stored again by place_remote_train once it has been found
    // on the track, so a place that failed isn't kept as the train's own.
    remote.record.position.reset();
    std::string line =
        "train " + std::to_string(record.id) + " " + quoted_label(record) + ": kind " +
        std::to_string(record.kind) + ", " + std::to_string(record.cars.size()) + " cars (" +
        (record.cars.empty() ? std::string("none") : printable(record.cars[0].reference.view())) + " first)";
    if (record.position)
      line += ", rear at node " + std::to_string(record.position->node) + " offset " +
              std::to_string(record.position->offset) + (record.position->direction ? " against" : " along");
    say(line);
    if (record.position) {
      place_remote_train(remote, *record.position, network, view, now);
      // Comes after placing, which adds the path's first sample; stopping first would leave that
      // sample's speed in force.
      if (record.stands) remote.motion.stop(now);
    }
    if (remote.local_train != 0) ++on_track;
  }

  if (driven != 0) view.follow_train(driven);
  say(std::to_string(junctions) + " of " + std::to_string(snapshot.junctions.size()) + " junctions set, " +
      std::to_string(on_track) + " of " + std::to_string(snapshot.trains.size()) + " trains on the track");

  // The loop runs over a local list, so it is not disturbed if pending_messages changes while a
  // message is applied. A moved-from vector has no promised content, hence the clear.
  std::vector<net::Message> pending = std::move(s.pending_messages);
  s.pending_messages.clear();
  for (const net::Message& message : pending) apply_message(message, network, nullptr, view, now);
}

}  // namespace tarvelo::viewer
