// The brakes of a step: the EP demand along the train, each car's brake force and the built-in
// air brake (pipe vents, the driver's valves, pipe equalisation and each car's distributor).
#include "tarvelo/simulation/trains/car_equipment.h"
#include "train_step.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

using namespace car_flags;

constexpr float kDt = 0.05f;
constexpr float kEmptyPipe = 1e-6f;  // bar

bool has_ep(const TrainCar& c) {
  return (c.type->brakes.system & formats::BrakeEquipment::electro_pneumatic) != 0;
}

// Distributor class: 2 with EP, else 1 for a wagon other than freight, 0 for freight.
uint8_t distributor_class(const formats::WagonDefinition& w) {
  if ((w.brakes.equipment & formats::BrakeEquipment::ep_brake) ||
      (w.brakes.system & formats::BrakeEquipment::electro_pneumatic))
    return 2;
  return w.type == formats::WagonType::freight ? 0 : 1;
}

// Volume of a car's share of the pipe.
double pipe_volume(const TrainCar& c) { return 0.0024 * c.length(); }

void lower(float& value, float by) { value = std::max(0.0f, value - by); }

}  // namespace

void Train::Step::ep_brake() {
  const State& st = *train.state_;
  auto ep_joined = [&](size_t ahead) {
    return (cars[ahead].end_flags & kEpRear) == 0 && (cars[ahead + 1].end_flags & kEpFront) == 0;
  };
  for (size_t i = 0; i < cars.size(); ++i) {
    const ControllerOutputs& out = st.outputs[i];
    if (!(out.valve_flags[0] & 2) || !(out.ep_target >= 0) || !has_ep(cars[i])) continue;
    const float demand = out.ep_target;
    cars[i].ep_target = demand;
    for (size_t j = i + 1; j < cars.size() && has_ep(cars[j]) && ep_joined(j - 1); ++j)
      cars[j].ep_target = demand;
    for (size_t j = i; j-- > 0 && has_ep(cars[j]) && ep_joined(j);) cars[j].ep_target = demand;
  }
}

void Train::Step::brake_forces() {
  const State& st = *train.state_;
  for (size_t i = 0; i < cars.size(); ++i) {
    Car& c = cars[i];
    const formats::BrakeEquipment& b = c.type->brakes;
    const float cylinder = std::max(c.independent_cylinder, c.brake_cylinder);
    const float full = b.cylinder_pressure_for_max_force;
    const float fraction = full > 0 ? cylinder / full : 0.0f;
    double force = double{c.hand_brake} * b.max_hand_brake_force + double{fraction} * b.max_brake_force;
    if (c.chocks & kChockFront) force += 10000;
    if (c.chocks & kChockRear) force += 10000;
    force += st.outputs[i].dynamic_brake;
    c.brake_force = static_cast<float>(force);
  }
}

void Train::Step::drive_pipe(size_t loco, float q, const uint8_t* joined) {
  Car& l = cars[loco];
  const size_t n = cars.size();
  // Walks the connected pipe from the locomotive, first towards the tail, then towards the head;
  // `d` is the length of the cars between the locomotive and the car reached.
  auto along = [&](auto&& reach) {
    double d = 0;
    for (size_t j = loco + 1; j < n && joined[j - 1]; ++j) {
      d += cars[j - 1].length();
      reach(cars[j], d);
    }
    d = 0;
    for (size_t j = loco; j-- > 0 && joined[j];) {
      d += cars[j + 1].length();
      reach(cars[j], d);
    }
  };
  if (q < 0) {
    const float target = std::max(0.0f, l.brake_pipe + q);
    l.brake_pipe += (target - l.brake_pipe) * kDt;
    along([&](Car& c, double d) {
      if (!(c.brake_pipe > target)) return;  // only a pipe above the target is drawn down
      const double share = d > 0 ? std::min(1.0, 30.0 / d) : 1.0;
      c.brake_pipe += static_cast<float>(std::min(0.0, (double{target} - c.brake_pipe) * share * kDt));
    });
    return;
  }
  // A volume that is no finite number charges nothing, as none does.
  const double reservoir = l.type->engine->main_reservoir_volume;
  if (!(reservoir > 0) || !std::isfinite(reservoir)) return;
  auto feed = [&](Car& c, double rate) {
    const double u = pipe_volume(c);
    const double e = (double{l.main_reservoir} * reservoir + double{c.brake_pipe} * u) / (reservoir + u);
    const double x = (e - c.brake_pipe) * rate;
    c.brake_pipe = static_cast<float>(c.brake_pipe + x);
    l.main_reservoir = static_cast<float>(std::max(0.0, l.main_reservoir - x * u / reservoir));
  };
  feed(l, std::min(1.0, double{q} * kDt));
  along([&](Car& c, double d) { feed(c, std::min(1.0, std::min(1.0, 30.0 / std::max(1.0, d)) * kDt * q)); });
}

void Train::Step::air_brake() {
  const State& st = *train.state_;
  const size_t n = cars.size();
  // Kept per thread, since a train steps twenty times a second; the pipe's joints and volumes
  // are read once a step here rather than once for every pair of cars below.
  thread_local std::vector<float> start_pipe;
  thread_local std::vector<double> volume;
  thread_local std::vector<uint8_t> joined;
  start_pipe.resize(n);
  volume.resize(n);
  joined.resize(n);
  for (size_t i = 0; i < n; ++i) {
    volume[i] = pipe_volume(cars[i]);
    joined[i] = i + 1 < n && pipe_connected(i);
  }
  for (size_t i = 0; i < n; ++i) {
    Car& c = cars[i];
    start_pipe[i] = c.brake_pipe;
    const bool front_vents = (c.end_flags & kPipeFront) && !(c.end_flags & kValveFront);
    const bool rear_vents = (c.end_flags & kPipeRear) && !(c.end_flags & kValveRear);
    if (front_vents || rear_vents) lower(c.brake_pipe, 0.5f);
    if (c.valve_flags & kEmergencyValve) lower(c.brake_pipe, 0.9f);
    if (c.valve_flags & kReleaseValve) lower(c.brake_cylinder, 0.025f);
  }

  for (size_t i = 0; i < n; ++i) {
    const ControllerOutputs& out = st.outputs[i];
    if (!cars[i].type->engine || !st.controllers[i] || !(out.valve_flags[0] & 1) || out.pipe_flow == 0)
      continue;
    drive_pipe(i, out.pipe_flow, joined.data());
  }

  // The pipe evens out along each connected stretch, faster between near cars.
  for (size_t j = 1; j < n; ++j) {
    for (size_t k = j; k-- > 0 && joined[k];) {
      Car& a = cars[k];
      Car& b = cars[j];
      if (a.brake_pipe == b.brake_pipe) continue;
      const double ua = volume[k], ub = volume[j];
      if (!(ua + ub > 0)) continue;
      const double mean = (a.brake_pipe * ua + b.brake_pipe * ub) / (ua + ub);
      const double apart = std::fabs(a.position - b.position);
      const double r = apart > 0 ? kDt * std::min(1.0, 30.0 / apart) : kDt;
      a.brake_pipe = static_cast<float>(a.brake_pipe + (mean - a.brake_pipe) * r);
      b.brake_pipe = static_cast<float>(b.brake_pipe + (mean - b.brake_pipe) * r);
    }
  }
  // A pipe that empties loses a share of what is left at every step and would never get to
  // nothing: it would hold a few 1e-44 bar for ever, and every sum with numbers that small runs
  // many times slower. What is left below a millionth of a bar is gone.
  for (size_t i = 0; i < n; ++i) {
    if (cars[i].brake_pipe < kEmptyPipe) cars[i].brake_pipe = 0;
  }

  const bool stability = train.settings_.distributor_stability;
  for (size_t i = 0; i < n; ++i) {
    Car& c = cars[i];
    const formats::BrakeEquipment& b = c.type->brakes;
    const float ratio = std::max(0.01f, b.triple_valve_ratio);
    float change = c.brake_pipe - start_pipe[i];
    if (c.type->engine && st.controllers[i] && st.outputs[i].release_brake) {
      lower(c.brake_cylinder, release_rate(*c.type) * kDt);
    }
    if (has_ep(c) && c.ep_target >= 0) {
      if (c.ep_target > c.brake_cylinder) {
        const float room = std::max(0.0f, (c.aux_reservoir - c.brake_cylinder) / (ratio + 0.625f)) * ratio;
        const float rise = std::min({b.max_application_rate * kDt, c.ep_target - c.brake_cylinder, room});
        c.brake_cylinder += rise;
        lower(c.aux_reservoir, rise / ratio * 0.625f);
      } else if (c.ep_target < c.brake_cylinder) {
        c.brake_cylinder = std::max(c.ep_target, c.brake_cylinder - release_rate(*c.type) * kDt);
      }
      change = 0;
    }
    const bool twin = (b.system & formats::BrakeEquipment::air_twin_pipe) != 0;
    const bool single = !twin && (b.system & formats::BrakeEquipment::air_single_pipe) != 0;
    if (!twin && !single) continue;
    if (twin) {
      if (c.charging_pipe > c.aux_reservoir) {
        const float x = std::min((c.charging_pipe - c.aux_reservoir) * kDt, b.max_aux_charging_rate * kDt);
        c.aux_reservoir += x;
        lower(c.charging_pipe, 10 * x);
      }
      if (c.brake_cylinder == 0 && change >= 0) {
        const float target = c.brake_pipe - 0.2f;
        const float most = c.brake_pipe * 0.04f * kDt;
        c.control_chamber += std::clamp(target - c.control_chamber, -most, most);
      }
    } else {
      c.control_chamber = c.aux_reservoir;
    }
    if (stability && c.brake_cylinder <= 0 && change < 0 && c.control_chamber > c.brake_pipe - 0.2f) {
      const float rate = distributor_class(*c.type) == 0 ? 0.3f : 0.5f;
      c.control_chamber = std::max(c.brake_pipe - 0.2f, c.control_chamber - rate / 60 * kDt);
      if (single) c.aux_reservoir = c.control_chamber;
    }
    if (change >= 0) {
      if (c.brake_pipe > c.aux_reservoir + 0.2f && !(twin && c.charging_pipe > c.brake_pipe)) {
        const float x =
            std::min((c.brake_pipe - c.aux_reservoir - 0.2f) * kDt, b.max_aux_charging_rate * kDt);
        c.aux_reservoir += x;
        lower(c.brake_pipe, 10 * x);
        change -= 10 * x;
      }
      if (change > 0) lower(c.brake_cylinder, ratio * change);
    } else if (c.control_chamber > c.brake_pipe) {
      const float drop = -change;
      const float rise = drop * ratio, fall = drop * 0.625f;
      if (c.brake_cylinder + rise > c.aux_reservoir - fall) {
        const float y = std::max(0.0f, c.aux_reservoir - c.brake_cylinder) / (ratio + 0.625f);
        c.brake_cylinder += ratio * y;
        c.aux_reservoir -= 0.625f * y;
      } else {
        c.brake_cylinder += rise;
        c.aux_reservoir -= fall;
      }
      c.aux_reservoir = std::max(0.0f, c.aux_reservoir);
      c.brake_cylinder = std::min(c.brake_cylinder, c.aux_reservoir);
    }
  }
}

}  // namespace tarvelo::simulation
