#pragma once
// The server's world carried into the simulation and ours back out: junctions and signal heads
// from snapshot and message records, trains that the server describes placed on the track,
// their labels and car references, and the position record of a local train.
//
// Other names of the same operations: index_signal_items is signal_item_index, and
// apply_signal_items is apply_signal_head.

#include "tarvelo/simulation/net/net_records.h"
#include "tarvelo/simulation/track/track_location.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace tarvelo::simulation {

class SignalSystem;
class TrackNetwork;
class Train;

struct EditReport {
  uint64_t applied = 0;
  std::vector<std::string> messages;  // one per record not applied, in record order
};

struct CarReference {
  std::string folder;
  std::string name;  // empty for a reference that names no car of the trainset
  bool is_engine = false;
};

// Records whose junction would not move are reported, never forced.
EditReport apply_junctions(const TrackNetwork& network, std::span<const net::JunctionRecord> records);
// The server's setting wins: points move even when occupied or held.
bool apply_junction_setting(const TrackNetwork& network, const net::JunctionRecord& record);

// (track item, head index) of every head, ordered.
std::vector<std::pair<uint32_t, uint32_t>> signal_item_index(const SignalSystem& signals);
EditReport apply_signal_heads(SignalSystem& signals, std::span<const net::SignalHeadRecord> records);
bool apply_signal_head(std::span<const std::pair<uint32_t, uint32_t>> index, SignalSystem& signals,
                       const net::SignalHeadRecord& record);

// Where the front of a train stands whose record gives its rear; nothing (with the reason when
// `error` is given) when the record cannot be placed.
std::optional<TrackLocation> place_train_at(const TrackNetwork& network, const net::TrainRecord& train,
                                            std::string* error = nullptr);
std::string train_label(const net::TrainRecord& train);
CarReference split_car_reference(const net::TrainCar& car);
std::optional<net::TrainPosition> snapshot_train_rear(const Train& train);

}  // namespace tarvelo::simulation
