/*
 * Sets a train down on the network and claims or frees the junctions under it. Placing finds the
 * rear by walking back from the front, claims the track, wipes derailment and speed from the cars
 * and refreshes their geometry. Claims are made under the train's id, so they have to be released
 * before its ends or length change.
 */
#include "tarvelo/simulation/track/track_network.h"
#include "tarvelo/simulation/trains/train.h"

namespace tarvelo::simulation {

bool Train::put_on_track(const TrackNetwork* network, uint32_t node, double offset, bool forward,
                         std::string* error) {
  if (placed()) release_track();
  auto fail = [error](const char* text) {
    if (error) *error = text;
    return false;
  };
  if (cars_.empty()) return fail("empty train");
  if (!network) return fail("no track network");
  const TrackTraveller front(*network, node, offset, forward);
  TrackTraveller rear = front;
  // A trial walk that claims nothing; the new ends are stored only if the whole train fits.
  if (rear.move(-length(), JunctionMode::plain, kNoHolder).stop != MoveStop::none) {
    return fail("not enough track behind the front for the train");
  }
  network_ = network;
  state_->front = front;
  state_->rear = rear;
  state_->clearing.clear();
  occupy_track();
  state_->at_end = false;
  for (Car& car : cars_) {
    car.derailed = car.derail_state = car.fallen = car.poses_frozen = 0;
    car.tilt = car.tilt_target = car.tilt_rate = car.tilt_drag = 0;
    car.slide_distance = car.slide_speed = car.slide_offset = car.slide_drift = 0;
    car.speed = car.acceleration = 0;
  }
  for (BogieTrack& track : state_->bogie_tracks) track = BogieTrack{};
  move_ends(0, 0);
  return true;
}

void Train::release_track() {
  if (!placed()) return;
  TrackTraveller walk = *state_->rear;
  for (const JunctionPass& pass : walk.move(length(), JunctionMode::plain, kNoHolder).junctions) {
    network_->release_junction(pass.node, id_);
  }
  // Junctions behind the rear that are still counting down their clearance lie outside the walk
  // above.
  for (const auto& [index, junction] : network_->junctions()) {
    if (junction.clearance.contains(id_)) network_->release_junction(index, id_);
  }
}

void Train::occupy_track() {
  if (!placed()) return;
  TrackTraveller walk = *state_->rear;
  walk.move(length(), JunctionMode::occupy, id_);
}

void Train::advance(double distance) {
  if (distance == 0 || !placed()) return;
  for (Car& car : cars_) car.travelled += distance;
  move_ends(distance, distance);
}

}  // namespace tarvelo::simulation
