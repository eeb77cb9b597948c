// Joining two trains into one, cutting one into two, and turning a train around.
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <utility>

namespace tarvelo::simulation {
namespace {

using namespace car_flags;

// Swaps the bits of each (front, rear) pair that the mask's low bits name.
uint8_t swap_pairs(uint8_t v, uint8_t front_bits) {
  // A pair is two neighbouring bits with the front one lower. With front_bits 0x05, a value of
  // 0x06 becomes 0x09, and bits outside the named pairs stay as they are.
  const uint8_t rear_bits = static_cast<uint8_t>(front_bits << 1);
  const uint8_t kept = v & static_cast<uint8_t>(~(front_bits | rear_bits));
  return static_cast<uint8_t>(kept | ((v & front_bits) << 1) | ((v & rear_bits) >> 1));
}

template <typename T>
void append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  from.clear();
}

// The joined list is built in from, behind its own elements, and then handed to to. Elements are
// moved because the controllers are unique_ptrs and cannot be copied.
template <typename T>
void prepend(std::vector<T>& to, std::vector<T>& from) {
  from.insert(from.end(), std::make_move_iterator(to.begin()), std::make_move_iterator(to.end()));
  to = std::move(from);
  from.clear();
}

}  // namespace

// The cars and the vectors that go with them, one entry per car, of two trains side by side.
template <typename F>
void Train::each_car_vector(Train& other, F&& f) {
  // A further per-car vector has to be added here, or merge() and split() leave it out of step
  // with cars_. reverse() names the same five vectors itself.
  f(cars_, other.cars_);
  f(state_->controllers, other.state_->controllers);
  f(state_->outputs, other.state_->outputs);
  f(state_->bogie_tracks, other.state_->bogie_tracks);
  f(state_->joint_proximity, other.state_->joint_proximity);
}

// Turns cars and their order but leaves the front and rear travellers alone; merge() swaps those
// itself. Positions 42, 21, 0 become 0, 21, 42 and, once the order is reversed, 42, 21, 0 again.
void Train::reverse() {
  if (cars_.empty()) return;
  const double head = cars_.front().position;
  const bool per_body = settings_.body_motion == 0;
  for (Car& c : cars_) {
    c.flipped = c.flipped ? 0 : 1;
    c.position = head - c.position;
    c.speed = -c.speed;
    c.acceleration = -c.acceleration;
    c.slope = -c.slope;
    c.travelled = -c.travelled;
    c.body_offset[2] = -c.body_offset[2];
    c.body_velocity[2] = -c.body_velocity[2];
    // The force belongs to the joint behind a car, which after the turn lies ahead of it.
    c.coupler_force = 0;
    std::swap(c.bogie_offset[0], c.bogie_offset[1]);
    c.end_flags = swap_pairs(c.end_flags, 0x55);
    c.coupling_flags = swap_pairs(c.coupling_flags, 0x11);
    c.cable_flags = swap_pairs(c.cable_flags, 0x05);
    c.chocks = swap_pairs(c.chocks, 0x01);
    if (per_body) {
      CarSway& sway = c.body_model;
      sway.reverse();
      c.body_offset[0] = sway.output[CarSway::lateral];
      c.body_velocity[0] = sway.velocity[CarSway::lateral];
      c.body_output = {sway.output[CarSway::roll], sway.output[CarSway::pitch], sway.output[CarSway::yaw]};
    }
  }
  State& st = *state_;
  std::reverse(cars_.begin(), cars_.end());
  std::reverse(st.controllers.begin(), st.controllers.end());
  std::reverse(st.outputs.begin(), st.outputs.end());
  std::reverse(st.joint_proximity.begin(), st.joint_proximity.end());
  std::reverse(st.bogie_tracks.begin(), st.bogie_tracks.end());
  // Must match the swapped bogie offsets, or car_geometry() would compare each bogie with the last
  // place of the other one and report false events.
  for (BogieTrack& t : st.bogie_tracks) std::swap(t.bogies[0], t.bogies[1]);
}

// With a set, s goes ahead of this train, otherwise behind it; b tells whether s is joined by its
// front, and c is the gap left between the facing ends. On success this train holds all the cars
// and s is left empty and off the network. A refused merge changes nothing.
bool Train::merge(Train& s, bool a, bool b, double c) {
  if (&s == this || !placed() || !s.placed() || s.cars_.empty()) return false;
  // Both claims go before ends or cars change, because release_track() walks the train's present
  // length from its present rear.
  release_track();
  s.release_track();
  State& mine = *state_;
  State& theirs = *s.state_;
  if (a == b) {
    const TrackTraveller front = turned_round(*theirs.rear);
    theirs.rear = turned_round(*theirs.front);
    theirs.front = front;
    s.reverse();
  }
  Car& ahead = a ? s.cars_.back() : cars_.back();
  Car& behind = a ? cars_.front() : s.cars_.front();
  ahead.coupling_flags &= static_cast<uint8_t>(~kLockRear);
  behind.coupling_flags &= static_cast<uint8_t>(~kLockFront);
  if (a) {
    // Distance between the centres of the two facing cars: 42 + 10 + 1 + 10 = 63 for cars 20 long.
    // Shifting the cars ahead keeps the last car at position 0.
    const double by =
        cars_.front().position + cars_.front().length() / 2.0 + c + s.cars_.back().length() / 2.0;
    for (Car& car : s.cars_) car.position += by;
    each_car_vector(s, [](auto& to, auto& from) { prepend(to, from); });
    mine.front = theirs.front;
  } else {
    const double by =
        s.cars_.front().position + s.cars_.front().length() / 2.0 + c + cars_.back().length() / 2.0;
    for (Car& car : cars_) car.position += by;
    each_car_vector(s, [](auto& to, auto& from) { append(to, from); });
    mine.rear = theirs.rear;
  }
  note_warm_shoes();
  s.network_ = nullptr;
  theirs.front.reset();
  theirs.rear.reset();
  theirs.clearing.clear();
  mine.clearing.clear();
  mine.at_end = false;
  occupy_track();
  move_ends(0, 0);
  return true;
}

// Keys are car * 2 + bogie in rising order, which the binary search in set_shoe_state() relies on.
// They go stale whenever cars change index.
void Train::note_warm_shoes() {
  warm_shoes_.clear();
  for (size_t i = 0; i < cars_.size(); ++i)
    for (size_t k = 0; k < 2; ++k)
      if (is_warm(cars_[i].shoes[k])) warm_shoes_.push_back(static_cast<uint32_t>(i * 2 + k));
}

// This train keeps cars 0 to k - 1 and the caller owns a new train with the rest. Returns null if
// either part would be empty.
std::unique_ptr<Train> Train::split(uint64_t k, bool close_valves, bool open_locks) {
  if (!placed() || k == 0 || k >= cars_.size()) return nullptr;
  release_track();
  State& st = *state_;
  st.clearing.clear();
  auto q = std::make_unique<Train>(std::vector<CarSpec>{}, settings_);
  State& qs = *q->state_;
  // The rear traveller stands half a car behind the last car's centre, where positions start. With
  // 20 long cars at 42, 21, 0 and k = 1, the new front lies at 10 + 21 + 10 = 41 and the new rear
  // at 10 + 42 - 10 = 42.
  const double base = cars_.back().length() / 2.0;
  TrackTraveller q_front = *st.rear;
  q_front.move(base + cars_[k].position + cars_[k].length() / 2.0, JunctionMode::plain, kNoHolder);
  TrackTraveller new_rear = *st.rear;
  new_rear.move(base + cars_[k - 1].position - cars_[k - 1].length() / 2.0, JunctionMode::plain, kNoHolder);
  qs.front = q_front;
  qs.rear = st.rear;
  q->network_ = network_;
  qs.rear_first = st.rear_first;
  st.rear = new_rear;

  auto cut = [k](auto& from, auto& to) {
    to.assign(std::make_move_iterator(from.begin() + static_cast<std::ptrdiff_t>(k)),
              std::make_move_iterator(from.end()));
    from.erase(from.begin() + static_cast<std::ptrdiff_t>(k), from.end());
  };
  each_car_vector(*q, cut);
  // The new last car becomes position 0; the cars cut off still count from the old last car.
  const double last = cars_.back().position;
  for (Car& car : cars_) car.position -= last;

  Car& tail = cars_.back();
  Car& head = q->cars_.front();
  // 0x2A holds the rear bits of the lower three pairs and 0x15 the front bits; the cable masks
  // clear the rear and front bits likewise.
  tail.end_flags |= 0x2A;
  tail.cable_flags &= 0xF5;
  head.end_flags |= 0x15;
  head.cable_flags &= 0xFA;
  if (close_valves) {
    tail.end_flags |= kValveRear;
    head.end_flags |= kValveFront;
  }
  if (open_locks) {
    tail.coupling_flags |= kLockRear;
    head.coupling_flags |= kLockFront;
  }
  for (Train* t : {this, q.get()}) {
    t->note_warm_shoes();
    for (Car& car : t->cars_) car.coupler_force = 0;
    t->occupy_track();
    t->move_ends(0, 0);
  }
  return q;
}

}  // namespace tarvelo::simulation
