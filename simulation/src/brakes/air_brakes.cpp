/*
 * Moves air along a train's brake pipe and turns the pipe pressures into brake cylinder pressures.
 * A tick is cut into short substeps: flows are first summed over the whole train and applied
 * together, then the distributor of each air-braked car answers its new pipe pressure. Pressures
 * live in the cars, while distributor memory (reference, emergency, timers, script) lives in slots
 * matched to the cars by index and carries over between ticks. A script stands in for the built-in
 * valve until it fails or overruns its time.
 */
#include "tarvelo/simulation/brakes/air_brakes.h"

#include "tarvelo/simulation/trains/car_equipment.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <set>

namespace tarvelo::simulation {
namespace {

using namespace car_flags;

// A missing or tiny length counts as 14, which also keeps the pipe volume above zero; the flow
// step divides by it.
float car_length(const TrainCar& c) { return c.type && c.type->length > 1 ? c.type->length : 14.0f; }

// An end vents with its pipe flag set and its valve flag clear. pipe_joined needs both clear, so
// an end cannot be open and joined at once.
bool front_open(const TrainCar& c) { return (c.end_flags & kPipeFront) && !(c.end_flags & kValveFront); }
bool rear_open(const TrainCar& c) { return (c.end_flags & kPipeRear) && !(c.end_flags & kValveRear); }

bool has_air_brake(const formats::WagonDefinition& t) {
  return (t.brakes.system &
          (formats::BrakeEquipment::air_single_pipe | formats::BrakeEquipment::air_twin_pipe |
           formats::BrakeEquipment::electro_pneumatic)) != 0;
}

bool ep_wired(const formats::WagonDefinition& t) {
  return (t.brakes.equipment & formats::BrakeEquipment::ep_brake) ||
         (t.brakes.system & formats::BrakeEquipment::electro_pneumatic);
}

// Read-back pressures are bounded so that no value from a script can spread along the pipe.
float pressure(double p) { return static_cast<float>(std::clamp(p, 0.0, 20.0)); }

}  // namespace

bool pipe_joined(const TrainCar& ahead, const TrainCar& behind) {
  return (ahead.end_flags & (kPipeRear | kValveRear)) == 0 &&
         (behind.end_flags & (kPipeFront | kValveFront)) == 0;
}

// Makes substeps of at most 1/600 s: a dt of 0.05 gives 30. A zero, negative, NaN or huge dt gives
// 0, on which step_air_brakes leaves the pressures alone.
int air_brake_substeps(float dt) {
  const float n = std::ceil(dt * 200.0f * 3.0f);
  return n > 0 && n < 1e6f ? static_cast<int>(n) : 0;
}

float car_pipe_volume(const TrainCar& car) { return car_length(car) * 0.0008f; }

// The set is shared by the whole process and is not emptied, so a text repeated by many cars or
// ticks is printed once.
void warn_once(const std::string& text) {
  static std::mutex mutex;
  static std::set<std::string> written;
  std::lock_guard<std::mutex> lock(mutex);
  if (!written.insert(text).second) return;
  std::fprintf(stderr, "%s\n", text.c_str());
  std::fflush(stderr);
}

void load_brake_distributors(std::vector<DistributorSlot>& slots, const std::vector<TrainCar>& cars) {
  slots.assign(cars.size(), DistributorSlot{});
  for (size_t j = 0; j < cars.size(); ++j) {
    const TrainCar& c = cars[j];
    DistributorSlot& s = slots[j];
    // Starting from the present pipe pressure keeps a fresh slot from reading a full pipe as a
    // sudden change or a brake demand.
    s.ref = s.last_pipe = c.brake_pipe;
    if (!c.type) continue;
    s.kind = car_brake_kind(*c.type);
    const std::string& name = c.type->brakes.distributor;
    if (name.empty()) continue;
    const std::string prefix = "brakes: " + c.type->name + ": ";
    if (c.type->brake_distributor_text.empty()) {
      warn_once(prefix + c.type->brake_distributor_error);
      continue;
    }
    std::string error;
    s.script = load_brake_script(c.type->brake_distributor_text, name, error);
    if (!s.script) warn_once(prefix + error);
  }
}

void step_air_brakes(std::vector<DistributorSlot>& slots, std::vector<TrainCar>& cars,
                     const AirBrakeInputs& in, float dt) {
  const size_t n = cars.size();
  // A changed car count discards all slot memory, a running emergency included.
  if (slots.size() != n) load_brake_distributors(slots, cars);
  const int steps = air_brake_substeps(dt);
  if (steps <= 0 || n == 0) return;
  const float h = dt / static_cast<float>(steps);
  auto controlled = [&](size_t j) { return j < in.has_controller.size() && in.has_controller[j]; };
  auto connected = [&](size_t j) { return j < in.pipe_connected.size() && in.pipe_connected[j]; };
  auto output = [&](size_t j) -> const ControllerOutputs* {
    return in.outputs && j < in.outputs->size() ? &(*in.outputs)[j] : nullptr;
  };
  std::vector<float> volume(n);
  std::vector<double> flow(n);
  for (size_t j = 0; j < n; ++j) volume[j] = car_pipe_volume(cars[j]);
  for (DistributorSlot& s : slots) s.script_seconds = 0;

  for (int step = 0; step < steps; ++step) {
    std::fill(flow.begin(), flow.end(), 0.0);
    for (size_t j = 0; j + 1 < n; ++j) {
      if (!connected(j)) continue;
      // The amount is pressure times volume. With h at most 1/600 it is at most a third of the
      // pressure difference on the smaller volume, which keeps the exchange stable even for a car
      // with two joints.
      const double f = (double{cars[j].brake_pipe} - cars[j + 1].brake_pipe) *
                       std::min(volume[j], volume[j + 1]) * 200 * h;
      flow[j] -= f;
      flow[j + 1] += f;
    }
    for (size_t j = 0; j < n; ++j) {
      TrainCar& c = cars[j];
      const double vent = double{volume[j]} * 60 * c.brake_pipe * h;
      if (front_open(c)) flow[j] -= vent;
      if (rear_open(c)) flow[j] -= vent;
      if (c.type) flow[j] -= double{volume[j]} * c.type->brakes.pipe_leak_rate * h;
      DistributorSlot& s = slots[j];
      // An emergency vents this car's pipe as an open end would. Plug setting 2 prevents that for
      // kinds other than 0, though the timer still runs down.
      if (s.vent_time > 0) {
        if (s.kind == 0 || c.distributor[2] != 2) flow[j] -= vent;
        s.vent_time -= h;
      }
      const ControllerOutputs* out = output(j);
      if (c.type && c.type->engine && controlled(j) && out && out->equalising >= 0) {
        const float e = out->equalising;
        if (out->emergency) {
          flow[j] -= double{c.brake_pipe} * 0.05 * h;
        } else {
          // Example: equalising 5.0 and pipe 4.5 give 0.2, capped to 0.15. The next limit stops
          // filling once the pipe has reached the main reservoir's pressure, and `need` stops this
          // flow alone from carrying the pipe past the equalising pressure.
          double o = std::clamp((double{e} - c.brake_pipe) * 0.4, -0.08, 0.15);
          if (o > 0) o = std::min(o, std::max(0.0, double{c.main_reservoir} - c.brake_pipe) * 0.4);
          const double need = (double{e} - c.brake_pipe) * volume[j];
          const double q =
              o > 0 ? std::min(std::max(need, 0.0), o * h) : std::max(std::min(need, 0.0), o * h);
          flow[j] += q;
          if (q > 0)
            c.main_reservoir = static_cast<float>(
                std::max(0.0, c.main_reservoir - q / main_reservoir_volume(*c.type->engine)));
        }
      }
    }
    // The flows were all reckoned from the same pipe pressures, so applying them only now keeps
    // the result independent of car order.
    for (size_t j = 0; j < n; ++j)
      cars[j].brake_pipe = static_cast<float>(std::max(0.0, cars[j].brake_pipe + flow[j] / volume[j]));

    for (size_t k = 0; k < n; ++k) {
      TrainCar& c = cars[k];
      DistributorSlot& s = slots[k];
      const float p = c.brake_pipe;
      // Measured before the valve acts, so air that the valve draws from the pipe shows up in the
      // next substep's rate.
      const float r = (p - s.last_pipe) / h;
      s.last_pipe = p;
      const bool e0 = s.emergency;
      if (!c.type || !has_air_brake(*c.type)) continue;
      if (s.emergency_delay >= 0) {
        s.emergency_delay -= h;
        if (s.emergency_delay <= 0) {
          s.emergency_delay = -1;
          s.emergency = true;
        }
      }
      const ControllerOutputs* out = output(k);
      if (!s.emergency &&
          (((front_open(c) || rear_open(c)) && r <= -2.5f) || (controlled(k) && out && out->emergency)))
        s.emergency = true;
      if (s.emergency && s.vent_time > 0) {
        // The emergency spreads car by car: a length of 14 gives each neighbour a delay of 0.05 s.
        // A neighbour already counting down keeps its timer (negative means none); restarting it
        // each substep would hold the emergency back while this car vents.
        const float w = car_length(c) / 280.0f;
        auto reach = [&](size_t other) {
          DistributorSlot& o = slots[other];
          if (!o.emergency && o.emergency_delay < 0) o.emergency_delay = w;
        };
        if (k > 0 && connected(k - 1)) reach(k - 1);
        if (k + 1 < n && connected(k)) reach(k + 1);
      }
      // The release valve removes what holds the brake on: kind 0 has its reference lowered to the
      // pipe, the others bleed their reservoir until the pipe stands far enough above it.
      if ((c.valve_flags & kReleaseValve) && s.braking && !s.emergency) {
        if (s.kind == 0)
          s.ref = std::min(c.brake_pipe, s.ref);
        else
          c.aux_reservoir = std::max(0.0f, c.aux_reservoir - h * 0.5f);
      }
      ValveParams params;
      params.kind = s.kind;
      params.load = load_mode(c.distributor[0], c.type->mass);
      params.tc_max = valve_fill_limit(s.kind, params.load);
      params.ratio = c.type->brakes.triple_valve_ratio;
      params.v_pipe = volume[k];
      params.v_zr = valve_volume_factor(s.kind);
      params.mass = c.type->mass;
      params.ep_wired = ep_wired(*c.type);
      params.mountain = c.distributor[1] != 0;
      params.plug = c.distributor[2];
      ValveState state{c.brake_pipe, c.aux_reservoir, c.brake_cylinder, s.ref, s.braking, s.emergency};
      bool done = false;
      if (s.script) {
        std::string error;
        const auto start = std::chrono::steady_clock::now();
        done = run_brake_script(*s.script, state, params, r, c.ep_target, h, error);
        s.script_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done && s.script_seconds > kScriptStepBudget) {
          // Its own step's values still count; it is not asked again.
          error = "the script used more than its share of a step";
          warn_once("brakes: " + c.type->name + ": " + error + " (the built-in distributor takes over)");
          s.script.reset();
        } else if (!done) {
          warn_once("brakes: " + c.type->name + ": " + error + " (the built-in distributor takes over)");
          s.script.reset();
        }
      }
      // A failed script call leaves `state` untouched, so the built-in valve works the same
      // substep from the same values.
      if (!done) builtin_distributor_step(state, params, r, c.ep_target, h);
      c.brake_pipe = pressure(state.pipe);
      c.aux_reservoir = pressure(state.zr);
      c.brake_cylinder = pressure(state.tc);
      s.ref = pressure(state.ref);
      s.braking = state.braking;
      // A valve can raise the emergency but not clear it; that takes a pipe above 3.5 and rising,
      // tested below.
      if (state.emergency) s.emergency = true;
      if (s.emergency) {
        // e0 was read before any trigger, so the 3 s of venting start once, in the substep where
        // the emergency began.
        if (!e0) s.vent_time = 3.0f;
        if (p > 3.5f && r > 0) s.emergency = false;
      }
    }
  }
  for (size_t j = 0; j < n; ++j)
    cars[j].distributor_reference = slots[j].kind == 0 ? slots[j].ref : cars[j].aux_reservoir;
}

}  // namespace tarvelo::simulation
