/*
 * Changes a train and its cars from outside the time step. A car index out of range is ignored, or
 * answered with 0 where a value is returned. Setters for brakes, shoes and flags also call wake(),
 * so that a resting train takes notice of the change. Values are brought into range here, because
 * the step uses them as they stand.
 */
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>

namespace tarvelo::simulation {
namespace {

// New shoes: dry, cold, unworn and not burning; a sliding wheelset still slides.
void renew(BogieShoes& s) {
  s.wetness = s.temperature = s.burn = 0;
  s.on_fire = false;
}

}  // namespace

void Train::add_speed(float speed) {
  for (Car& car : cars_) car.speed += speed;
}

// step() does nothing for a sleeping train, so speeds left standing would stay on show.
void Train::set_asleep(bool asleep) {
  asleep_ = asleep;
  if (!asleep) return;
  for (Car& car : cars_) car.speed = car.acceleration = 0;
}

void Train::set_realistic_air(uint8_t value) {
  // Loads the distributors on the change to 1 only; setting 1 again keeps their present state.
  if (value == 1 && settings_.realistic_air != 1) load_brake_distributors(state_->distributors, cars_);
  settings_.realistic_air = value;
}

// Sets or clears the masked bits and returns the whole flag byte as it then stands. An unknown car
// or kind gives 0, which can also be a valid result.
uint8_t Train::set_car_flags(uint64_t car, uint8_t kind, uint8_t mask, bool on) {
  if (car >= cars_.size()) return 0;
  Car& c = cars_[car];
  uint8_t* flags = nullptr;
  switch (kind) {
    case 0:
      flags = &c.end_flags;
      break;
    case 1:
      flags = &c.coupling_flags;
      break;
    case 2:
      flags = &c.valve_flags;
      break;
    case 3:
      flags = &c.chocks;
      break;
    case 4:
      flags = &c.cable_flags;
      break;
    default:
      return 0;
  }
  *flags = on ? (*flags | mask) : (*flags & ~mask);
  wake();
  return *flags;
}

void Train::set_controller(uint64_t car, std::unique_ptr<LocomotiveController> controller) {
  if (car >= state_->controllers.size()) return;  // the given controller goes with the argument
  state_->controllers[car] = std::move(controller);
}

void Train::set_coupler_substeps(uint32_t substeps) {
  // At least 1, so a step is never cut into zero parts.
  settings_.coupler_substeps = std::clamp(substeps, 1u, 8u);
}

void Train::set_distributor_modes(uint64_t car, std::array<uint8_t, 3> modes) {
  if (car >= cars_.size()) return;
  cars_[car].distributor = modes;
  wake();
}

float Train::set_hand_brake(uint64_t car, float share) {
  if (car >= cars_.size()) return 0;
  // A share that is no number releases the brake.
  cars_[car].hand_brake = share >= 0 ? std::min(share, 1.0f) : 0.0f;
  wake();
  return cars_[car].hand_brake;
}

// traffic_step() reads the first car's speed and gives it to all, so the cars are brought to that
// speed at once. Any earlier traffic acceleration is dropped.
void Train::set_traffic_driven(bool driven) {
  traffic_driven_ = driven;
  traffic_acceleration_ = 0;
  if (!driven || cars_.empty()) return;
  const float speed = cars_.front().speed;
  for (Car& car : cars_) car.speed = speed;
}

void Train::set_line_supply(uint64_t car, float supply, float voltage) {
  if (car >= cars_.size()) return;
  cars_[car].line_supply = supply;
  cars_[car].line_voltage = voltage;
}

void Train::set_pantograph_state(uint64_t car, float current, float heat, bool burnt) {
  if (car >= cars_.size()) return;
  cars_[car].pantograph_current = current;
  cars_[car].wire_heat = heat;
  cars_[car].wire_burnt = burnt ? 1 : 0;
}

// Each mode starts with bodies at rest, since offsets left by one mode mean nothing to the next.
// Setting the present mode again disturbs nothing.
void Train::set_body_motion(uint8_t mode) {
  if (mode == settings_.body_motion) return;
  settings_.body_motion = mode;
  for (Car& car : cars_) reset_body(car);
}

void Train::reset_body(Car& car) {
  car.body_offset = car.body_velocity = car.body_output = {};
  car.body_model.reset();
}

// A front or rear extent of 0 or less is stored as 0, for which car_geometry() uses 0.35 of the
// car's length.
void Train::set_car_extents(uint64_t car, float front, float rear) {
  if (car >= cars_.size()) return;
  cars_[car].bogie_offset = {std::max(front, 0.0f), std::max(rear, 0.0f)};
}

// Only a bogie whose shoe kind changes gets new shoes; the other keeps its heat and wetness.
void Train::set_brake_shoes(uint64_t car, std::array<uint8_t, 2> kinds) {
  if (car >= cars_.size()) return;
  Car& c = cars_[car];
  for (int b = 0; b < 2; ++b) {
    if (c.shoe_kind[b] != kinds[b]) renew(c.shoes[b]);
  }
  c.shoe_kind = kinds;
  wake();
}

void Train::renew_brake_shoes(uint64_t car, uint64_t bogie) {
  if (car >= cars_.size() || bogie > 1) return;
  renew(cars_[car].shoes[bogie]);
  wake();
}

// Keeps the list of warm shoes in step with the stored state. The key for car 3, bogie 1 is 7, and
// inserting at the lower bound keeps the list sorted and free of duplicates.
void Train::set_shoe_state(uint64_t car, uint64_t bogie, const BogieShoes& shoes) {
  if (car >= cars_.size() || bogie > 1) return;
  cars_[car].shoes[bogie] = shoes;
  const auto key = static_cast<uint32_t>(car * 2 + bogie);
  const auto at = std::lower_bound(warm_shoes_.begin(), warm_shoes_.end(), key);
  const bool listed = at != warm_shoes_.end() && *at == key;
  if (is_warm(shoes) && !listed) warm_shoes_.insert(at, key);
  if (!is_warm(shoes) && listed) warm_shoes_.erase(at);
  wake();
}

void Train::apply_dll_brake_outputs(uint64_t car, const DllBrakeOutputs& p) {
  if (car >= cars_.size()) return;
  Car& c = cars_[car];
  // Written so that a value that is no number also becomes 0.
  auto at_least_zero = [](float v) { return v > 0 ? v : 0.0f; };
  c.brake_pipe = at_least_zero(p[0]);
  c.charging_pipe = at_least_zero(p[1]);
  c.brake_cylinder = at_least_zero(p[2]);
  c.aux_reservoir = at_least_zero(p[3]);
  c.control_chamber = at_least_zero(p[4]);
  // Other wagons keep their own main reservoir value, whatever the sixth output holds.
  if (c.type->engine) c.main_reservoir = at_least_zero(p[5]);
  wake();
}

// Ends the slide but leaves the car derailed.
void Train::stop_sliding(uint64_t car) {
  if (car < cars_.size()) cars_[car].slide_speed = 0;
}

void Train::clear_car_impulse(uint64_t car) {
  if (car < cars_.size()) cars_[car].body_velocity = {};
}

}  // namespace tarvelo::simulation
