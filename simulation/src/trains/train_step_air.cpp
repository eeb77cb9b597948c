// The brakes of a step under the realistic air model: each bogie's shoes, then the pipe and the
// distributors car by car.
#include "tarvelo/simulation/brakes/air_brakes.h"
#include "tarvelo/simulation/brakes/brake_shoes.h"
#include "tarvelo/simulation/trains/car_equipment.h"
#include "train_step.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {

void Train::Step::shoe_brake_forces() {
  using namespace car_flags;
  const State& st = *train.state_;
  const uint8_t rails = train.settings_.rail_condition;
  const float adhesion = adhesion_factor(rails);
  const float wetness = rail_wetness_target(rails);
  for (size_t i = 0; i < cars.size(); ++i) {
    Car& c = cars[i];
    const formats::BrakeEquipment& b = c.type->brakes;
    const float cylinder = std::max(c.independent_cylinder, c.brake_cylinder);
    const float full = reference_cylinder_pressure(*c.type);
    const float fraction = full > 0 ? cylinder / full : 0.0f;
    const float per_bogie = fraction * b.max_brake_force / 2;
    const float kmh = std::fabs(c.speed) * 3.6f;
    double force = double{c.hand_brake} * b.max_hand_brake_force;
    for (size_t k = 0; k < 2; ++k) {
      const uint8_t kind = c.shoe_kind[k] ? c.shoe_kind[k] : CarType::shoe_kind(*c.type);
      BogieShoeInputs in;
      in.kind = kind;
      in.force = per_bogie * shoe_friction_ratio(kind, kmh, fraction);
      in.standstill_force = per_bogie * shoe_friction_ratio(kind, 0, fraction);
      in.weight = static_cast<float>(mass[i] * kGravity / 2);
      in.adhesion = adhesion;
      in.wetness_target = wetness;
      in.speed = kmh;
      force += update_bogie_shoes(c.shoes[k], in, static_cast<float>(kStep));
    }
    if (c.chocks & kChockFront) force += 10000;
    if (c.chocks & kChockRear) force += 10000;
    force += st.outputs[i].dynamic_brake;
    c.brake_force = static_cast<float>(force);
  }
}

void Train::Step::scripted_air() {
  State& st = *train.state_;
  AirBrakeInputs in;
  in.outputs = &st.outputs;
  in.has_controller.resize(cars.size());
  for (size_t i = 0; i < cars.size(); ++i) in.has_controller[i] = st.controllers[i] != nullptr;
  in.pipe_connected.resize(cars.size() > 0 ? cars.size() - 1 : 0);
  for (size_t j = 0; j + 1 < cars.size(); ++j) in.pipe_connected[j] = pipe_connected(j);
  step_air_brakes(st.distributors, cars, in, static_cast<float>(kStep));
}

}  // namespace tarvelo::simulation
