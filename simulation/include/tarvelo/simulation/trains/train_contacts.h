#pragma once
// Trains meeting on the track: the nearest train ahead of an end, and the contacts between
// trains after a tick (couplings and buffer collisions).

#include "tarvelo/simulation/track/track_location.h"
#include "tarvelo/simulation/track/track_traveller.h"

#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace tarvelo::simulation {

class Train;
class TrackNetwork;

struct TrainAhead {
  Train* train = nullptr;
  uint8_t end = 0;  // 1 its front, 0 its rear
  double distance = 0;
};

// coupling_asked: a train of another player met one of ours as they would couple; they stay two
// trains, met at their buffers, until the server joins them.
enum class TrainContactKind : uint8_t { coupled = 0, buffers = 1, hard_buffers = 2, coupling_asked = 3 };

struct TrainContact {
  uint8_t kind = 0;         // a TrainContactKind
  Train* first = nullptr;   // coupled: the train that kept the cars; asked: ours; else the one examined
  Train* second = nullptr;  // coupled: the absorbed train, now empty and unplaced; asked: the other's
  uint8_t end = 0;          // coupled and asked: the end of `first` at the joint (1 front, 0 rear)
  uint8_t same_ends = 0;    // coupled and asked: front met front or rear met rear
  double force = 0;         // N
};

// The nearest end of another placed train ahead of a position, within the distance.
std::optional<TrainAhead> find_train_ahead(const TrackNetwork& network, const TrackTraveller& from,
                                           const Train* asking, std::span<Train* const> trains,
                                           double max_distance);

// The two ends at which train a (at its front or rear) and train b (likewise) would couple, each
// facing the other train, so that the way between them runs from the first to the second; nothing
// when either end is off the track.
std::optional<std::pair<TrackLocation, TrackLocation>> coupling_ends(const Train& a, bool a_front,
                                                                     const Train& b, bool b_front);

// Tests every pair of placed trains once per tick. A set flag marks a train of another player: two
// of them are not tested against each other, and one couples with a train of ours only through the
// server (a coupling_asked contact). The flags may be shorter than the list (missing ones are clear).
std::vector<TrainContact> collide_trains(std::span<Train* const> trains, std::span<const uint8_t> flags);

}  // namespace tarvelo::simulation
