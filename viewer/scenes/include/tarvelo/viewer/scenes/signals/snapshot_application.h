#pragma once
// A saved network snapshot played without a server: its junctions set on the local track
// network, its trains turned into trains for the train view to build and place, and its signal
// heads set on the signal system once that has loaded.

#include "tarvelo/formats/stock/consist.h"
#include "tarvelo/net/snapshot.h"
#include "tarvelo/simulation/net/network_edits.h"
#include "tarvelo/simulation/track/track_location.h"
#include "tarvelo/viewer/scenes/interfaces/train_role.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelo::simulation {
class SignalSystem;
class TrackNetwork;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

struct SnapshotTrain {
  std::string name;
  uint8_t role = kRoleStanding;
  std::optional<simulation::TrackLocation> front;
  std::vector<formats::ConsistDefinition::Entry> cars;
  bool reversed = false;
  bool from_path = false;
  std::vector<formats::ConsistDefinition::Entry> second;
};

// Trains waiting to be built, and whose they are ("snapshot").
struct PendingTrains {
  std::vector<SnapshotTrain> trains;
  std::string source;
};

// "snapshot: <applied> <what>[, <n> do not fit (<first>)]" on standard output.
void report_snapshot_result(std::string_view what, const simulation::EditReport& result);

// The car entries of one snapshot train; empty, with the reason, when a car cannot be taken.
std::optional<std::vector<formats::ConsistDefinition::Entry>> snapshot_cars(const net::TrainRecord& train,
                                                                            std::string* error);

// Sets the junctions, reports them, and replaces `pending` with the trains that fit (an empty
// list leaves it as it was).
void apply_snapshot(const net::Snapshot& snapshot, simulation::TrackNetwork& network, PendingTrains& pending);

// The snapshot's signal heads, set once the signal system exists, and their report line.
void apply_snapshot_signal_heads(const net::Snapshot& snapshot, simulation::SignalSystem& signals);

}  // namespace tarvelo::viewer
