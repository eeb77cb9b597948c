#pragma once
// Putting a train's front at a place of the network.

#include <string>

#include "tarvelo/simulation/track/track_location.h"

namespace tarvelo::simulation {
class TrackNetwork;
class Train;
}  // namespace tarvelo::simulation

namespace tarvelo::viewer {

// True when the place lies on a track node of the network, within its length.
bool place_on_track(const simulation::TrackNetwork* network, const simulation::TrackLocation& place);

// Empty when the train now stands with its front there, else why. A place off the network's
// track nodes is refused first, since the traveller would silently clamp it to the node.
std::string put_train_at(simulation::Train& train, const simulation::TrackNetwork* network,
                         const simulation::TrackLocation& place);

}  // namespace tarvelo::viewer
