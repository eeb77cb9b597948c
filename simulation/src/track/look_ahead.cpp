/*
 * Collects the items a walk over the network meets from a place, filtered by the optional
 * predicate, together with the reason and distance at which the walk ended. An item is stored
 * before the count is compared, so a max_count of 0 still yields one item.
 */
#include "tarvelo/simulation/track/look_ahead.h"

#include "item_walk.h"

namespace tarvelo::simulation {

LookAhead look_ahead(const TrackNetwork& network, uint32_t node, double offset, bool forward,
                     double max_distance, const TrackItemPredicate& predicate, size_t max_count) {
  LookAhead result;
  const auto& items = network.database().items;
  auto accept = [&](uint32_t id) { return !predicate || predicate(items[id]); };
  auto visit = [&](const LookAheadItem& item) {
    result.items.push_back(item);
    return result.items.size() < max_count;
  };
  const ItemWalkEnd end = walk_items(network, node, offset, forward, max_distance, accept, visit);
  result.stop = end.stop;
  result.distance = end.distance;
  return result;
}

}  // namespace tarvelo::simulation
