#pragma once
// The track items ahead of a position, in the order a train would meet them, through the
// junctions as they are set.

#include "tarvelo/formats/route/track_database.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tarvelo::simulation {

class TrackNetwork;

enum class LookAheadStop : uint8_t {
  limit = 0,    // the distance or the item count was reached
  no_way = 1,   // end of track, a missing node, a failed junction walk
  refused = 2,  // a trailing junction set against the way
  loop = 3,     // the walk came back to a node and direction it had walked
};

struct LookAheadItem {
  uint32_t item = 0;  // index into the database's items
  uint32_t node = 0;
  double distance = 0;   // from the start along the way
  bool forward = false;  // the walk's direction along that node

  bool operator==(const LookAheadItem&) const = default;
};

struct LookAhead {
  std::vector<LookAheadItem> items;  // nearest first
  LookAheadStop stop = LookAheadStop::limit;
  double distance = 0;  // metres walked
};

using TrackItemPredicate = std::function<bool(const formats::TrackItem&)>;

// An empty predicate accepts every item; a count of 0 ends at the first item found.
LookAhead look_ahead(const TrackNetwork& network, uint32_t node, double offset, bool forward,
                     double max_distance, const TrackItemPredicate& predicate, size_t max_count);

}  // namespace tarvelo::simulation
