#pragma once
// The coupling between two neighbouring cars as both cars' records at the joint give it.

#include "tarvelo/simulation/trains/train_car.h"

#include <array>

namespace tarvelo::simulation {

// An unflipped car has its second record at its front and its first at its rear; a flipped car
// the reverse.
inline const formats::Coupling& coupling_at(const TrainCar& car, bool front_end) {
  const bool second = (front_end != (car.flipped != 0));
  return car.type->couplings[second ? 1 : 0];
}

struct CouplingJoint {
  const formats::Coupling* ahead = nullptr;   // the record at the rear of the car ahead
  const formats::Coupling* behind = nullptr;  // the record at the front of the car behind
  double rest = 0;                            // centre distance at which the gap is 0

  CouplingJoint(const TrainCar& a, const TrainCar& b)
      : ahead(&coupling_at(a, false)), behind(&coupling_at(b, true)) {
    rest = (double{a.length()} + b.length()) / 2 + (double{ahead->r0[0]} + behind->r0[0]) / 2;
    if (ahead->rigid) rest += ahead->r0[0] / 2.0;
    if (behind->rigid) rest += behind->r0[0] / 2.0;
  }
  // Positive: stretched.
  double gap(double position_ahead, double position_behind) const {
    return position_ahead - position_behind - rest;
  }
  double stiffness(bool stretched) const {
    const int k = stretched ? 0 : 1;
    return double{ahead->stiffness[k]} + behind->stiffness[k];
  }
  double damping(bool pulling) const {
    const int k = pulling ? 0 : 1;
    return double{ahead->damping[k]} + behind->damping[k];
  }
  // Half the first length of each record without a rigid connection.
  double slack() const {
    return (ahead->rigid ? 0.0 : ahead->r0[0] / 2.0) + (behind->rigid ? 0.0 : behind->r0[0] / 2.0);
  }
};

}  // namespace tarvelo::simulation
