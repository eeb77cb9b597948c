/*
 * Takes a train through one time step. A Step object gathers masses and joints, lets the
 * controllers set traction and brakes, sums the forces and integrates the motion; its results go
 * back to the cars and move the ends along the track. Trains driven by traffic skip all that and
 * move as one body, unless a car has derailed. Cars count from the front, positive speed runs
 * towards the front, and a flipped car's values are turned on the way to and from its controller.
 */
#include "train_step.h"

#include "tarvelo/simulation/brakes/air_brakes.h"
#include "tarvelo/simulation/brakes/brake_shoes.h"
#include "tarvelo/simulation/trains/car_equipment.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {

namespace {

struct SubStepState {
  std::vector<double> predicted, velocity, shift;
};

// The buffers are kept per thread to save allocations in every step. Two Step objects alive on one
// thread would write to the same memory, so one must be done before the next begins.
SubStepState& sub_step_state() {
  thread_local SubStepState state;
  return state;
}

}  // namespace

Train::Step::Step(Train& t)
    : train(t),
      cars(t.cars_),
      predicted(sub_step_state().predicted),
      velocity(sub_step_state().velocity),
      shift(sub_step_state().shift) {
  const size_t n = cars.size();
  mass.resize(n);
  for (size_t i = 0; i < n; ++i) mass[i] = cars[i].mass();
  // n - 1 on an empty train would wrap round to a huge size.
  joints.reserve(n > 0 ? n - 1 : 0);
  for (size_t i = 0; i + 1 < n; ++i) joints.emplace_back(cars[i], cars[i + 1]);
}

bool Train::Step::pipe_connected(size_t ahead) const { return pipe_joined(cars[ahead], cars[ahead + 1]); }

// Clears each car's traction and outputs first, so a car without an engine or controller keeps
// nothing from the step before.
void Train::Step::run_controllers(bool scripted) {
  State& st = *train.state_;
  const TrainSettings& settings = train.settings_;
  for (size_t i = 0; i < cars.size(); ++i) {
    Car& c = cars[i];
    ControllerOutputs& out = st.outputs[i];
    c.traction = 0;
    c.ep_target = -1;
    out = ControllerOutputs{};
    LocomotiveController* controller = st.controllers[i].get();
    if (!c.type->engine || !controller) continue;
    float k = 1;
    if (settings.rail_condition != 0) {
      const float f = adhesion_factor(settings.rail_condition);
      // The mean of both bogies, since their treads can be wet to different degrees.
      k = (tread_adhesion(f, c.shoes[0].wetness) + tread_adhesion(f, c.shoes[1].wetness)) / 2;
    }
    LocomotiveInputs in;
    // The controller sees speed in the locomotive's own direction; the force is turned back the
    // same way when traction is stored.
    in.speed = c.flipped ? -c.speed : c.speed;
    in.brake_pipe = c.brake_pipe;
    in.main_reservoir = c.main_reservoir;
    in.brake_cylinder = c.brake_cylinder;
    in.independent_cylinder = c.independent_cylinder;
    in.flipped = c.flipped != 0;
    in.wagon = c.type;
    in.scripted_air = scripted;
    in.adhesion = k;
    in.line_supply = c.line_supply;
    in.line_voltage = c.line_voltage;
    controller->update(static_cast<float>(kStep), in, out);

    const formats::BrakeEquipment& brakes = c.type->brakes;
    const float release = release_rate(*c.type) * static_cast<float>(kStep);
    // A release wins over a target, and a negative target holds the pressure. Otherwise the
    // cylinder moves towards the target by at most one step's rate and does not overshoot.
    if (out.release_independent) {
      c.independent_cylinder = std::max(0.0f, c.independent_cylinder - release);
    } else if (out.independent_target >= 0) {
      const float target = out.independent_target;
      const float apply = brakes.max_application_rate * static_cast<float>(kStep);
      if (c.independent_cylinder > target) {
        c.independent_cylinder = std::max(target, c.independent_cylinder - release);
      } else {
        c.independent_cylinder = std::min(target, c.independent_cylinder + apply);
      }
    }
    c.main_reservoir = std::max(0.0f, c.main_reservoir + out.compressor_rate * static_cast<float>(kStep));

    float adhesion = c.type->adhesion[1];
    const float sand_factor = c.type->adhesion[2];
    // A negative sand_left is a supply that does not run down; 0 is empty.
    if (out.sanding && c.sand_left != 0) {
      if (c.sand_left > 0) c.sand_left = std::max(0.0f, c.sand_left - static_cast<float>(kStep));
      c.sanding = 1;
      c.sand_trail = 0;
      if (sand_factor > 0) adhesion *= sand_factor;
    } else {
      c.sanding = 0;
      // Counts the distance run since sanding stopped. Once it exceeds the car's length the last
      // wheel has left the sand, and -1 marks that no trail is left.
      if (c.sand_trail >= 0) {
        c.sand_trail += std::fabs(c.speed) * static_cast<float>(kStep);
        if (c.sand_trail > c.length()) c.sand_trail = -1;
      }
      // The wheels still run on the sand laid.
      if (c.sand_trail >= 0 && sand_factor > 0) adhesion *= sand_factor;
    }
    adhesion *= k;
    double force = out.force;
    // Beyond what the rails can carry the wheels slip and a quarter of the force remains. Without
    // a positive adhesion value the check is off.
    if (adhesion > 0 && std::fabs(force) > mass[i] * kGravity * adhesion) {
      c.wheel_slip = 1;
      force *= 0.25;
    } else {
      c.wheel_slip = 0;
    }
    c.traction = static_cast<float>(c.flipped ? -force : force);
    c.power = out.power >= 0 ? out.power : static_cast<float>(std::fabs(force * c.speed));
    const float h = out.hand_brake_percent * 0.01f;
    // An absolute value can also loosen the hand brake; a relative one can only tighten it.
    c.hand_brake = out.hand_brake_absolute ? std::clamp(h, 0.0f, 1.0f) : std::max(h, c.hand_brake);
  }
}

// Returns how far the head and the tail ran, in the order move_ends() takes them.
std::pair<double, double> Train::Step::results() {
  // The new speed is the last sub-step's velocity, and each car moves by what it ran in the
  // sub-steps: taking the run over the step as the speed would gain a free car more than its
  // force gives it whenever there is more than one sub-step.
  const size_t n = cars.size();
  const double head_before = cars.front().position;
  for (size_t i = 0; i < n; ++i) {
    Car& c = cars[i];
    const double s = velocity[i];
    const double change = s - c.speed;
    const double a = change == 0 ? 0.0 : change / kStep;  // mostly a standing car
    c.speed = std::fabs(s) < 0.0001 ? 0.0f : static_cast<float>(s);
    c.acceleration = std::fabs(a) < 0.002 ? 0.0f : static_cast<float>(a);
  }
  const double tail = shift[n - 1];
  for (size_t i = n; i-- > 0;) {
    Car& c = cars[i];
    // Taking off the tail's run keeps the last car at its position, the zero point of the train.
    c.position += shift[i] - tail;
    c.travelled += shift[i];
    if (i + 1 < n) {
      // Touching cars are put exactly into contact, so standing trains do not creep.
      const double g = gap(i, 0, 0);
      if (std::fabs(g) < 0.00005) {
        // All cars ahead of the joint shift together, so the gaps between them stay as they are.
        for (size_t k = 0; k <= i; ++k) cars[k].position -= g;
      }
    }
  }
  // The head moves by its change of position beyond the tail's run, so the ends stay one train
  // length apart.
  return {cars.front().position - head_before + tail, tail};
}

// Reports the weaker of the two couplers at each joint. Unless one of them is rigid, a second
// limit applies when the sign of the speed behind and that of the force disagree. Joints next to a
// derailed car are left out.
void Train::Step::overload_events() {
  if (!train.settings_.coupler_break_events) return;
  for (size_t i = 0; i + 1 < cars.size(); ++i) {
    const Car& a = cars[i];
    const Car& b = cars[i + 1];
    if (a.derailed || b.derailed) continue;
    const CouplingJoint& j = joints[i];
    int k = 0;
    if (!j.ahead->rigid && !j.behind->rigid && (b.speed >= 0) != (a.coupler_force > 0)) k = 1;
    const float limit = std::min(j.ahead->break_force[k], j.behind->break_force[k]);
    if (std::fabs(a.coupler_force) > limit) train.event(TrainEventKind::coupler_overload, i);
  }
}

void Train::traffic_step() {
  const float s0 = cars_.front().speed;
  float s = s0 + traffic_acceleration_ * static_cast<float>(kStep);
  // Braking ends at a standstill rather than carrying on into the other direction.
  if (s0 != 0 && (s > 0) != (s0 > 0)) s = 0;
  if (std::fabs(s) < 0.00001f) s = 0;
  // Worked out from the speed really reached, so a stop within the step shows the smaller change.
  const float a = (s - s0) / static_cast<float>(kStep);
  for (Car& c : cars_) {
    c.speed = s;
    c.acceleration = a;
    c.traction = c.brake_force = c.coupler_force = c.resistance = c.power = 0;
    c.wheel_slip = c.sanding = 0;
    c.travelled += s * kStep;
  }
  move_ends(s * kStep, s * kStep);
  update_body_motion();
}

// The order matters: controllers set traction and brake targets before the forces are summed,
// speeds are final before move_ends() raises events from them, and tipping comes last. Both early
// returns still refresh geometry and tipping, so a car can go on falling while the train stands.
void Train::step() {
  if (!placed() || cars_.empty() || asleep_) return;
  if (traffic_driven_ && !any_derailed()) {
    traffic_step();
    return;
  }
  Step s(*this);
  s.run_controllers(scripted_air_active());
  s.ep_brake();
  if (scripted_air_active()) {
    s.shoe_brake_forces();
    s.scripted_air();
  } else {
    s.brake_forces();
    s.air_brake();
  }
  s.resistance_and_gravity();
  if (!s.balance_forces()) {
    move_ends(0, 0);
    update_tipping();
    return;
  }
  if (s.rests_as_before()) {
    move_ends(0, 0);
    update_body_motion();
    update_tipping();
    return;
  }
  s.note_rest();
  s.integrate();
  const auto [head, tail] = s.results();
  // The count taken before the overload check tells keep_rest() whether that check raised an
  // event.
  const size_t events = state_->events.size();
  s.overload_events();
  s.keep_rest(state_->events.size() == events);
  move_ends(head, tail);
  update_body_motion();
  update_tipping();
}

}  // namespace tarvelo::simulation
