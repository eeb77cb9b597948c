/*
 * Checks a requested place against the track network and only then has the train put there,
 * passing any refusal back as text.
 */
#include "roles/track_place.h"

#include <cmath>

#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"

namespace tarvelo::viewer {

bool place_on_track(const simulation::TrackNetwork* network, const simulation::TrackLocation& place) {
  const simulation::NetworkNode* node = network ? network->node(place.node) : nullptr;
  // Both ends of the node count as on it: with a length of 100, offsets 0 and 100 pass and 100.5
  // does not.
  return node && node->kind == formats::kTrackVectorNode && std::isfinite(place.offset) &&
         place.offset >= 0 && place.offset <= node->length;
}

std::string put_train_at(simulation::Train& train, const simulation::TrackNetwork* network,
                         const simulation::TrackLocation& place) {
  if (!place_on_track(network, place)) return "no track at that place";
  std::string error;
  if (!train.put_on_track(network, place.node, place.offset, place.forward, &error))
    return error.empty() ? "the train cannot be put there" : error;
  return {};
}

}  // namespace tarvelo::viewer
