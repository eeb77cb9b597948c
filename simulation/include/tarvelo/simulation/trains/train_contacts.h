#pragma once
// Trains meeting on the track: the nearest train ahead of an end, and the contacts between
// trains after a tick (couplings and buffer collisions).

#include "tarvelo/simulation/track/track_traveller.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvelo::simulation {

class Train;
class TrackNetwork;

struct TrainAhead {
  Train* train = nullptr;
  uint8_t end = 0;  // 1 its front, 0 its rear
  double distance = 0;
};

enum class TrainContactKind : uint8_t { coupled = 0, buffers = 1, hard_buffers = 2 };

struct TrainContact {
  uint8_t kind = 0;         // a TrainContactKind
  Train* first = nullptr;   // coupled: the train that kept the cars; else the one examined
  Train* second = nullptr;  // coupled: the absorbed train, now empty and unplaced
  uint8_t end = 0;          // coupled: the end of `first` at the joint (1 front, 0 rear)
  uint8_t same_ends = 0;    // coupled: front met front or rear met rear
  double force = 0;         // N
};

// The nearest end of another placed train ahead of a position, within the distance.
std::optional<TrainAhead> find_train_ahead(const TrackNetwork& network, const TrackTraveller& from,
                                           const Train* asking, std::span<Train* const> trains,
                                           double max_distance);

// Tests every pair of placed trains once per tick. Trains whose flags are both set are not tested
// against each other; the flags may be shorter than the list (missing ones are clear).
std::vector<TrainContact> collide_trains(std::span<Train* const> trains, std::span<const uint8_t> flags);

}  // namespace tarvelo::simulation
