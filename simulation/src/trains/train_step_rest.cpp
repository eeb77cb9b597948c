// A standing train whose couplings rest as at the last step: the coupler solution is a function
// of the cars, their places and speeds and the forces on them alone, so the same bits in give
// the same bits out, and the step puts back what it gave last time.
#include "train_step.h"

#include "tarvelo/core/same_bits.h"

namespace tarvelo::simulation {

bool Train::Step::rests_as_before() {
  const CouplingRest& rest = train.state_->coupling_rest;
  const size_t n = cars.size();
  if (!rest.valid || rest.cars.size() != n || rest.substeps != train.settings_.coupler_substeps ||
      !core::same_bits(hold, rest.hold) || !core::same_bits(net, rest.net))
    return false;
  for (size_t i = 0; i < n; ++i) {
    const Car& c = cars[i];
    const CouplingRest::Car& r = rest.cars[i];
    if (c.type != r.type || c.flipped != r.flipped || c.derailed != r.derailed ||
        !core::same_bits(c.speed, r.speed) || !core::same_bits(c.position, r.position))
      return false;
  }
  // What the solution and the results wrote the last time: every car stays at rest where it is.
  for (size_t i = 0; i < n; ++i) {
    Car& c = cars[i];
    c.speed = 0;
    c.acceleration = 0;
    c.coupler_force = rest.coupler_force[i];
    c.travelled += 0.0;
  }
  if (!rest.overload_quiet || rest.break_events != train.settings_.coupler_break_events) overload_events();
  return true;
}

void Train::Step::note_rest() {
  CouplingRest& rest = train.state_->coupling_rest;
  rest.valid = false;
  const size_t n = cars.size();
  for (size_t i = 0; i < n; ++i) {
    if (cars[i].speed != 0) return;
  }
  rest.cars.resize(n);
  for (size_t i = 0; i < n; ++i) {
    const Car& c = cars[i];
    rest.cars[i] = {c.type, c.flipped, c.derailed, c.speed, c.position};
  }
  rest.hold = hold;
  rest.net = net;
  rest.substeps = train.settings_.coupler_substeps;
  rest.break_events = train.settings_.coupler_break_events;
  rest.valid = true;
}

void Train::Step::keep_rest(bool overload_quiet) {
  CouplingRest& rest = train.state_->coupling_rest;
  if (!rest.valid) return;
  rest.valid = false;
  rest.coupler_force.resize(cars.size());
  for (size_t i = 0; i < cars.size(); ++i) {
    const Car& c = cars[i];
    if (velocity[i] != 0 || !core::same_bits(shift[i], 0.0) ||
        !core::same_bits(c.position, rest.cars[i].position))
      return;
    rest.coupler_force[i] = c.coupler_force;
  }
  rest.overload_quiet = overload_quiet;
  rest.valid = true;
}

}  // namespace tarvelo::simulation
