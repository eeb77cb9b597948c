// The brakes of a step under the realistic air model: each bogie's shoes, then the main reservoirs
// over the charging pipe, the brake-valve scripts, the release handle and the valves car by car.
#include "tarvelo/core/speed_units.h"
#include "tarvelo/simulation/brakes/air_brakes.h"
#include "tarvelo/simulation/brakes/brake_shoes.h"
#include "tarvelo/simulation/trains/car_equipment.h"
#include "train_step.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

using namespace car_flags;

constexpr float kDt = 0.05f;

// Real treads on sand do not grip beyond this, however good the rails.
constexpr float kSandedAdhesionLimit = 1.15f;

// A pressure stops at zero, so a caller may ask for more than is left.
void lower(float& value, float by) { value = std::max(0.0f, value - by); }

bool twin_pipe(const TrainCar& c) {
  return (c.type->brakes.system & formats::BrakeEquipment::air_twin_pipe) != 0;
}

}  // namespace

// Works bogie by bogie, because each half of a car keeps its own shoe state and may slide alone.
// Overwrites the car's brake force and rebuilds the train's list of warm shoes from empty, so
// nothing from the previous step stays in it.
void Train::Step::shoe_brake_forces() {
  const State& st = *train.state_;
  const TrainSettings& settings = train.settings_;
  const float rails = adhesion_factor(settings.rail_condition);
  const float wetness = rail_wetness_target(settings.rail_condition);
  std::vector<uint32_t>& warm = train.warm_shoes_;
  warm.clear();
  for (size_t i = 0; i < cars.size(); ++i) {
    Car& c = cars[i];
    const formats::BrakeEquipment& b = c.type->brakes;
    const float cylinder = std::max(c.independent_cylinder, c.brake_cylinder);
    const float full = reference_cylinder_pressure(*c.type);
    // Not capped here: a cylinder above the reference pressure gives a fraction over 1. A type
    // without a reference pressure gets no air braking, only the hand brake.
    const float fraction = full > 0 ? cylinder / full : 0.0f;
    const bool sands = c.type->engine && (c.sanding || c.sand_trail >= 0);
    // Sand adds a quarter up to the cap: rails at 0.6 give 0.75, while rails at 1.0 would give
    // 1.25 and are held to 1.15.
    const float limit = std::min(kSandedAdhesionLimit, rails * (sands ? 1.25f : 1.0f));
    const float kmh = core::kmh_of(std::fabs(c.speed));
    const bool own_force = b.tarv_brake_force > 0;
    const float half_weight = static_cast<float>(mass[i] * kGravity / 2);
    double force = 0;
    bool sliding = false;
    for (size_t k = 0; k < 2; ++k) {
      // A kind of 0 on the bogie falls back to the one worked out from the car type.
      const uint8_t kind = c.shoe_kind[k] ? c.shoe_kind[k] : CarType::shoe_kind(*c.type);
      float nominal = (own_force ? b.tarv_brake_force : b.max_brake_force) / 2;
      // Content that brakes harder than its shoes could is held to what real stock gives.
      if (settings.limit_brake_force && !own_force)
        nominal = std::min(nominal, shoe_friction_base(kind) * half_weight);
      // The hand brake and the cylinder each look up friction with their own degree of
      // application, so their forces are summed after the lookup, not before.
      const auto shoe_force = [&](float speed) {
        return shoe_friction_ratio(kind, speed, c.hand_brake) * c.hand_brake * 0.5f * b.max_hand_brake_force +
               shoe_friction_ratio(kind, speed, fraction) * nominal * fraction;
      };
      BogieShoeInputs in;
      in.kind = kind;
      in.force = shoe_force(kmh);
      in.standstill_force = shoe_force(0);
      in.weight = half_weight;
      in.adhesion = limit;
      in.wetness_target = wetness;
      in.speed = kmh;
      force += update_bogie_shoes(c.shoes[k], in, static_cast<float>(kStep));
      sliding = sliding || c.shoes[k].sliding;
      // Car and bogie packed in one number: the second bogie of car 3 is 7, and halving it gives
      // the car back.
      if (is_warm(c.shoes[k])) warm.push_back(static_cast<uint32_t>(i * 2 + k));
    }
    // Counted once a step, even when both bogies slide.
    if (sliding) c.skid_distance += std::fabs(c.speed) * static_cast<float>(kStep);
    // Chocks and the dynamic brake join after the shoes, so the shoes' adhesion limit does not
    // touch them.
    if (c.chocks & kChockFront) force += 10000;
    if (c.chocks & kChockRear) force += 10000;
    force += st.outputs[i].dynamic_brake;
    c.brake_force = static_cast<float>(force);
  }
}

void Train::Step::share_main_reservoirs() {
  const size_t n = cars.size();
  // A closed end on either side parts the pipe.
  auto charging_joined = [&](size_t ahead) {
    return twin_pipe(cars[ahead]) && twin_pipe(cars[ahead + 1]) &&
           (cars[ahead].end_flags & kChargingRear) == 0 && (cars[ahead + 1].end_flags & kChargingFront) == 0;
  };
  for (size_t first = 0; first < n;) {
    size_t last = first;
    while (last + 1 < n && charging_joined(last)) ++last;
    if (last > first) {
      double volume = 0, air = 0;
      for (size_t i = first; i <= last; ++i) {
        // A car without an engine passes the pipe on but adds neither volume nor air.
        if (!cars[i].type->engine) continue;
        const double v = charging_volume(*cars[i].type->engine);
        volume += v;
        air += v * cars[i].main_reservoir;
      }
      if (volume > 0) {
        // Weighting by volume keeps the total air: volumes 1 and 0.5 at pressures 8 and 5 both end
        // at 7.
        const float mean = static_cast<float>(air / volume);
        for (size_t i = first; i <= last; ++i)
          if (cars[i].type->engine) cars[i].main_reservoir = mean;
      }
    }
    first = last + 1;
  }
}

// The reservoirs are evened out first, so the brake step starts from the shared pressure; the
// release handle and car valves then act on its results.
void Train::Step::scripted_air() {
  State& st = *train.state_;
  share_main_reservoirs();

  AirBrakeInputs in;
  in.outputs = &st.outputs;
  in.has_controller.resize(cars.size());
  for (size_t i = 0; i < cars.size(); ++i) in.has_controller[i] = st.controllers[i] != nullptr;
  // Without the test, an empty train would wrap the unsigned size round to a huge one.
  in.pipe_connected.resize(cars.size() > 0 ? cars.size() - 1 : 0);
  for (size_t j = 0; j + 1 < cars.size(); ++j) in.pipe_connected[j] = pipe_connected(j);
  step_air_brakes(st.distributors, cars, in, static_cast<float>(kStep));

  for (size_t i = 0; i < cars.size(); ++i) {
    Car& c = cars[i];
    if (c.type->engine && st.controllers[i] && st.outputs[i].release_brake)
      lower(c.brake_cylinder, release_rate(*c.type) * kDt);
    // These two amounts are per step, not per second: at 20 steps a second the pipe can lose 18
    // and the cylinder 0.5.
    if (c.valve_flags & kEmergencyValve) lower(c.brake_pipe, 0.9f);
    if (c.valve_flags & kReleaseValve) lower(c.brake_cylinder, 0.025f);
  }
}

}  // namespace tarvelo::simulation
