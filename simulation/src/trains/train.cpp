/*
 * Builds the row of cars and answers where the train and its cars stand. Cars are stored front
 * first, and their positions count forward from the last car's centre, so places on the track are
 * found by walking from the rear end. The arrays in the state are indexed like the cars and have
 * to keep the same length. Events gather in the state until take_train_events removes them.
 */
#include "tarvelo/simulation/trains/train.h"

#include "car_coupling.h"
#include "tarvelo/simulation/trains/car_equipment.h"

#include <atomic>
#include <cmath>
#include <utility>

namespace tarvelo::simulation {
namespace {

std::atomic<uint64_t> g_train_ids{1};

uint32_t clamp_substeps(uint32_t n) { return n < 1 ? 1 : n > 8 ? 8 : n; }

// The cable bits of the coupling between two engines: each must declare the cable at the end
// that faces the other.
void connect_cables(TrainCar& a, TrainCar& b) {
  const auto& ea = a.type->engine;
  const auto& eb = b.type->engine;
  if (!ea || !eb) return;
  // Car a is the one ahead, so its rear end meets b's front. An unflipped car has end 0 in front
  // and end 1 behind; flipping swaps them. With b flipped, its end 1 faces a.
  const int end_a = a.flipped ? 0 : 1;
  const int end_b = b.flipped ? 1 : 0;
  if (ea->sme_cable[end_a] && eb->sme_cable[end_b]) {
    a.cable_flags |= car_flags::kSmeRear;
    b.cable_flags |= car_flags::kSmeFront;
  }
  if (ea->hv_bus[end_a] && eb->hv_bus[end_b]) {
    a.cable_flags |= car_flags::kBusRear;
    b.cable_flags |= car_flags::kBusFront;
  }
}

}  // namespace

Train::Train(std::vector<CarSpec> specs, TrainSettings settings)
    : state_(std::make_unique<State>()),
      settings_(settings),
      id_(g_train_ids.fetch_add(1, std::memory_order_relaxed)) {
  settings_.coupler_substeps = clamp_substeps(settings_.coupler_substeps);
  cars_.reserve(specs.size());
  for (const CarSpec& spec : specs) {
    // Specs without a wagon are dropped, so car indexes may differ from spec indexes after one.
    if (!spec.wagon) continue;
    Car car;
    car.type = spec.wagon;
    car.flipped = spec.flipped;
    car.hand_brake = spec.hand_brake;
    // A shoe kind of zero in the spec takes the wagon's own.
    for (int b = 0; b < 2; ++b)
      car.shoe_kind[b] = spec.shoe_kind[b] ? spec.shoe_kind[b] : CarType::shoe_kind(*spec.wagon);
    if (spec.wagon->engine) {
      car.main_reservoir = 8.5f;
      car.sand_left = spec.wagon->engine->max_sanding_time;
    }
    cars_.push_back(car);
  }
  if (!cars_.empty()) {
    // A single car is both first and last and gets both sets of bits.
    cars_.front().end_flags |= 0x55;
    cars_.back().end_flags |= 0xAA;
  }
  for (size_t i = 0; i + 1 < cars_.size(); ++i) connect_cables(cars_[i], cars_[i + 1]);
  // Built from the back, as each position rests on the one behind. With rests of 20 between the
  // first two cars and 18 between the last two, the positions are 38, 18 and 0. The loop ends at
  // index 1 and doesn't run for an empty train.
  for (size_t i = cars_.size(); i-- > 1;) {
    cars_[i - 1].position = cars_[i].position + CouplingJoint(cars_[i - 1], cars_[i]).rest;
  }
  state_->controllers.resize(cars_.size());
  state_->outputs.resize(cars_.size());
  state_->bogie_tracks.resize(cars_.size());
  state_->joint_proximity.resize(cars_.size());
}

Train::~Train() {
  // Must happen here, while the state and the network pointer still exist.
  if (placed()) release_track();
}

void Train::event(TrainEventKind kind, size_t car, uint8_t detail) {
  state_->events.push_back({static_cast<uint8_t>(kind), static_cast<uint32_t>(car), detail});
}

// The list is swapped for an empty one, so an event is handed out once.
std::vector<TrainEvent> take_train_events(Train& train) { return std::exchange(train.state_->events, {}); }

double Train::length() const {
  if (cars_.empty()) return 0;
  // Positions are car centres, so half a car is added at each end.
  return cars_.front().position + cars_.front().length() / 2.0 + cars_.back().length() / 2.0;
}

double Train::total_mass() const {
  double sum = 0;
  for (const Car& car : cars_) sum += car.mass();
  return sum;
}

// The end that goes first, facing outward. The rear traveller faces into the train, so it is
// turned round when the rear leads.
std::optional<TrackTraveller> Train::leading_end() const {
  if (!state_->rear_first) return state_->front;
  if (!state_->rear) return std::nullopt;
  return turned_round(*state_->rear);
}

std::optional<TrackTraveller> Train::trailing_end() const {
  if (state_->rear_first) return state_->front;
  if (!state_->rear) return std::nullopt;
  return turned_round(*state_->rear);
}

TrainEnds Train::ends() const { return {leading_end(), state_->front, state_->rear}; }

TrainEnds train_ends(const Train& train) {
  if (!train.network()) return {};
  return train.ends();
}

std::vector<TrackTraveller> Train::car_locations() const {
  std::vector<TrackTraveller> out;
  if (!state_->rear || cars_.empty()) return out;
  out.reserve(cars_.size());
  const double base = cars_.back().length() / 2.0;
  // Every car starts from a fresh copy of the rear, so the train's own ends stay where they are.
  for (const Car& car : cars_) {
    TrackTraveller t = *state_->rear;
    t.move(base + car.position, JunctionMode::plain, kNoHolder);
    out.push_back(t);
  }
  return out;
}

std::vector<std::array<WorldPose, 2>> Train::car_poses() const {
  std::vector<std::array<WorldPose, 2>> out;
  car_poses(out);
  return out;
}

void Train::car_poses(std::vector<std::array<WorldPose, 2>>& out) const {
  out.clear();
  if (!state_->rear || cars_.empty()) return;
  out.reserve(cars_.size());
  const double base = cars_.back().length() / 2.0;
  for (const Car& car : cars_) {
    // Without a given offset the bogies sit at 35% of the length from the centre: 7 m either way
    // for a 20 m car.
    const double o0 = car.bogie_offset[0] > 0 ? double{car.bogie_offset[0]} : 0.35 * car.length();
    const double o1 = car.bogie_offset[1] > 0 ? double{car.bogie_offset[1]} : 0.35 * car.length();
    TrackTraveller b1 = *state_->rear;
    b1.move(base + car.position - o1, JunctionMode::plain, kNoHolder);
    // The front bogie continues from the rear one, which spares walking the whole way from the
    // train's end again.
    TrackTraveller b0 = b1;
    b0.move(o1 + o0, JunctionMode::plain, kNoHolder);
    out.push_back({b0.pose(), b1.pose()});
  }
}

std::vector<float> Train::coupler_forces() const {
  std::vector<float> out;
  if (cars_.size() < 2) return out;
  out.resize(cars_.size() - 1);
  if (std::fabs(cars_.front().speed) > 0.05f) {
    // The force each coupling passes on is what the cars behind it need beyond their own forces.
    double behind = 0;
    for (size_t i = cars_.size() - 1; i >= 1; --i) {
      const Car& c = cars_[i];
      const double sign = c.speed > 0 ? 1.0 : c.speed < 0 ? -1.0 : 0.0;
      // For a last car of 40,000 kg accelerating at 0.5 with 2,000 N of resistance on level track,
      // the coupling must pull 20,000 + 2,000 = 22,000 N. The sign makes resistance and brakes
      // oppose the motion in both directions.
      behind += c.mass() * c.acceleration -
                (double{c.traction} - c.grade_force - (double{c.resistance} + c.brake_force) * sign);
      out[i - 1] = static_cast<float>(behind);
    }
  } else {
    // Near a stand the direction of friction is unsettled, so the stored coupler forces are used
    // instead.
    for (size_t i = 0; i + 1 < cars_.size(); ++i) out[i] = cars_[i].coupler_force / 2;
  }
  return out;
}

bool Train::any_derailed() const {
  for (const Car& car : cars_) {
    if (car.derailed) return true;
  }
  return false;
}

// One controller that handles the brakes is enough to turn scripted air off for the whole train.
bool Train::scripted_air_active() const {
  if (settings_.realistic_air != 1) return false;
  for (const auto& controller : state_->controllers) {
    if (controller && controller->controls_brakes()) return false;
  }
  return true;
}

// An index past the end gives null. The pointer is into the state's array and lasts only until
// that is resized.
const ControllerOutputs* Train::car_outputs(uint64_t car) const {
  return car < state_->outputs.size() ? &state_->outputs[car] : nullptr;
}

}  // namespace tarvelo::simulation
