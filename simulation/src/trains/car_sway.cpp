/*
 * Moves one car body on its springs by a time step. The caller fills in the inputs, speeds,
 * accelerations and kicks, then calls step, which integrates six modes towards the bogie inputs,
 * adds two small oscillators under each bogie and writes the sum to output. Kicks last for one
 * step, while modes, phases and oscillators carry over to the next. When the car's ends trade
 * places, reverse must relabel all of that state at once, or the body would jump. at_rest lets a
 * caller skip a standing car.
 */
#include "tarvelo/simulation/trains/car_sway.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace tarvelo::simulation {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// The result lies above -pi and up to pi: remainder may return -pi itself, which is moved to +pi.
// For example, 3.5 becomes 3.5 - 6.283 = -2.783.
double wrap_angle(double a) {
  a = std::remainder(a, kTwoPi);
  return a <= -std::numbers::pi ? a + kTwoPi : a;
}

// A spring-damper that follows its input: one semi-implicit sub-step.
void follow(float& position, float& velocity, double input, double rate, double omega, double zeta,
            double h) {
  // Position uses the velocity just updated, not the old one; that order keeps the oscillation
  // from gaining energy. Damping acts on the difference from the input's rate, so an input moving
  // steadily is followed without lag.
  double v = velocity;
  v += (2 * zeta * omega * (rate - v) + omega * omega * (input - position)) * h;
  velocity = static_cast<float>(v);
  position = static_cast<float>(position + v * h);
}

// Both values must be tiny, as a swinging body also passes through position zero at full speed.
void settle(float& position, float& velocity) {
  if (std::fabs(position) < 1e-7f && std::fabs(velocity) < 1e-6f) position = velocity = 0;
}

}  // namespace

void CarSway::step(const SuspensionParams& p, float dt) {
  // The first step has no earlier inputs. Starting from the present ones makes their rate zero
  // instead of a jump.
  if (!initialised) {
    previous_inputs = inputs;
    initialised = true;
  }
  // The floor keeps the divisions by lb finite when no bogie distance is set.
  const double lb = std::max(2.0f, bogie_distance);
  const double v = speed;

  // Kicks.
  velocity[bounce] -= (vertical_kick[0] + vertical_kick[1]) / 2;
  // A kick of 0.1 at the second bogie alone, with lb at 10, gives bounce -0.05 and pitch +0.01:
  // that end drops and the other rises.
  velocity[pitch] += static_cast<float>((vertical_kick[1] - vertical_kick[0]) / lb);
  const float lateral_sum = lateral_kick[0] + lateral_kick[1];
  velocity[lateral] += lateral_sum / 2;
  velocity[roll] += lateral_sum / 2 * 0.25f;
  velocity[yaw] += static_cast<float>((lateral_kick[0] - lateral_kick[1]) / lb);

  // Hunting grows smoothly between 5 and 25 m/s.
  const double g = std::clamp((v - 5) / 20, 0.0, 1.0);
  // Runs between 0 and 1 along the distance covered, so hunting comes and goes. The seed shifts
  // the phase by 0 to 6.27 rad, which keeps cars from swaying in unison.
  const double swing = std::sin(kTwoPi * distance_run / std::max(1.0f, p.hunting_modulation) +
                                static_cast<double>(seed % 628) * 0.01) *
                           0.5 +
                       0.5;
  const double hunt = g * g * (3 - 2 * g) * p.hunting_amplitude * (0.35 + 0.65 * swing * swing);
  const double omega_front = kTwoPi * v / std::max(4.0f, p.hunting_wavelength);
  // The second bogie hunts 4% slower, so the two drift in and out of phase and the motion shifts
  // between lateral and yaw.
  const double omegas[2] = {omega_front, omega_front / 1.04};

  // Static leans.
  const double a = std::clamp(double{lateral_acceleration}, -2.5, 2.5);
  // A spring under a steady acceleration rests at a / omega^2: with a = 1 and omega = 5 the body
  // leans by -0.04. The guard avoids dividing by zero.
  const double lateral_lean = p.omega_lateral > 0 ? -a / (double{p.omega_lateral} * p.omega_lateral) : 0.0;
  const double roll_lean = -0.015 * a;
  const double along = std::clamp(double{longitudinal_acceleration}, -5.0, 5.0);
  const double pitch_lean = 0.004 * along;

  const double h = dt / 4.0;
  for (int j = 0; j < 4; ++j) {
    double in[6], rate[6];
    for (int k = 0; k < 6; ++k) {
      // Inputs move in a straight line from the last step's values to the new ones: sub-step 1
      // covers 25% to 50%. The rate divides by h, so dt must be above zero.
      const double from = previous_inputs[k] + (inputs[k] - previous_inputs[k]) * (j / 4.0);
      in[k] = previous_inputs[k] + (inputs[k] - previous_inputs[k]) * ((j + 1) / 4.0);
      rate[k] = (in[k] - from) / h;
    }
    double side[2], side_rate[2];
    for (int b = 0; b < 2; ++b) {
      hunting_phase[b] = static_cast<float>(wrap_angle(hunting_phase[b] + omegas[b] * h));
      side[b] = in[3 * b + lateral_in] + hunt * std::sin(hunting_phase[b]);
      // The derivative of the line above, with hunt held constant over the step. It must change
      // whenever that line does, or damping would work against the hunting.
      side_rate[b] = rate[3 * b + lateral_in] + hunt * omegas[b] * std::cos(hunting_phase[b]);
    }
    const double zb = p.zeta_bounce_pitch, zl = p.zeta_lateral_yaw;
    follow(position[bounce], velocity[bounce], (in[vertical_in] + in[3 + vertical_in]) / 2,
           (rate[vertical_in] + rate[3 + vertical_in]) / 2, p.omega_bounce, zb, h);
    follow(position[pitch], velocity[pitch], (in[vertical_in] - in[3 + vertical_in]) / lb + pitch_lean,
           (rate[vertical_in] - rate[3 + vertical_in]) / lb, p.omega_pitch, zb, h);
    follow(position[lateral], velocity[lateral], (side[0] + side[1]) / 2 + lateral_lean,
           (side_rate[0] + side_rate[1]) / 2, p.omega_lateral, zl, h);
    follow(position[yaw], velocity[yaw], (side[0] - side[1]) / lb, (side_rate[0] - side_rate[1]) / lb,
           p.omega_yaw, zl, h);
    // Roll reads the lateral position of this same sub-step, so the lateral mode has to be
    // followed first.
    follow(position[roll], velocity[roll],
           (in[cross_in] + in[3 + cross_in]) / 2 + roll_lean + 0.6 * position[lateral],
           (rate[cross_in] + rate[3 + cross_in]) / 2, p.omega_roll, p.zeta_roll, h);
    const double ws = p.omega_surge;
    // Surge has no track input. It swings against the longitudinal acceleration and would settle
    // at -along / ws^2.
    double vs = velocity[surge];
    vs += (-2 * 0.35 * ws * vs - ws * ws * position[surge] - along) * h;
    velocity[surge] = static_cast<float>(vs);
    position[surge] = static_cast<float>(position[surge] + vs * h);
  }

  for (int k = 0; k < 6; ++k) {
    const float limit = kLimits[k];
    // At a stop only the outward velocity is removed; an inward one stays, so the body can swing
    // back at once.
    if (position[k] >= limit) {
      position[k] = limit;
      if (velocity[k] > 0) velocity[k] = 0;
    } else if (position[k] <= -limit) {
      position[k] = -limit;
      if (velocity[k] < 0) velocity[k] = 0;
    }
  }

  // Switch kicks and joint rings: 2.5 Hz and 7 Hz oscillators under each bogie.
  const double sub = dt / 20.0;
  for (int b = 0; b < 2; ++b) {
    // A new kick replaces one still running and restarts its clock, but keeps the oscillator's
    // position and velocity, so the body doesn't jump. Zero means no new kick and lets the old
    // pulse finish.
    if (switch_kick[b] != 0) {
      switch_amplitude[b] = switch_kick[b];
      switch_time[b] = 0;
      switch_duration[b] = std::max(0.05f, switch_kick_duration);
    }
    joint_velocity[b] += joint_impulse[b] * 80.48761f;
    double sp = switch_position[b], sv = switch_velocity[b], jp = joint_position[b], jv = joint_velocity[b];
    // These oscillators are stiffer than the body modes and need finer steps: at dt = 0.05 each is
    // 0.0025 s.
    for (int k = 0; k < 20; ++k) {
      double target = 0, target_rate = 0;
      const double t = switch_time[b], period = switch_duration[b];
      const bool kicking = t < period;
      if (kicking) {
        const double w = kTwoPi / period;
        // A single smooth pulse: zero at the start, the full amplitude at half the period and zero
        // at the end, with no rate at either end.
        target = (1 - std::cos(w * t)) * switch_amplitude[b] / 2;
        target_rate = std::sin(w * t) * switch_amplitude[b] / 2 * w;
      }
      sv += (-246.74013 * (sp - target) - 20.420353 * (sv - target_rate)) * sub;
      sp += sv * sub;
      // Capped at the period, so kicking turns false and the target stays at zero until the next
      // kick.
      if (kicking) switch_time[b] = static_cast<float>(std::min<double>(period, t + sub));
      jv += (-1934.4427 * jp - 43.9823 * jv) * sub;
      jp += jv * sub;
    }
    switch_position[b] = static_cast<float>(sp);
    switch_velocity[b] = static_cast<float>(sv);
    joint_position[b] = static_cast<float>(jp);
    joint_velocity[b] = static_cast<float>(jv);
    settle(switch_position[b], switch_velocity[b]);
    settle(joint_position[b], joint_velocity[b]);
  }

  const float switch_sum = switch_position[0] + switch_position[1];
  output[lateral] = position[lateral] + switch_sum / 2;
  output[yaw] = position[yaw] + static_cast<float>((switch_position[0] - switch_position[1]) / lb);
  output[roll] = position[roll] + switch_sum * 0.125f;
  output[bounce] = position[bounce] - (joint_position[0] + joint_position[1]) / 2;
  output[pitch] = position[pitch] + static_cast<float>((joint_position[1] - joint_position[0]) / lb);
  output[surge] = position[surge];

  previous_inputs = inputs;
  distance_run += static_cast<float>(v * dt);
  // A float gets coarser as it grows, with steps of about 0.06 near one million, so the sum is
  // kept bounded.
  if (distance_run > 1e6f) distance_run -= 1e6f;
  vertical_kick = lateral_kick = switch_kick = joint_impulse = {};
}

// Seen from the other end, lateral, surge, roll and pitch change sign while bounce and yaw don't.
// For yaw, sides of 0.02 and 0 become 0 and -0.02, whose difference is still 0.02.
void CarSway::reverse() {
  for (const Mode m : {lateral, surge, roll, pitch}) {
    position[m] = -position[m];
    velocity[m] = -velocity[m];
  }
  std::swap(hunting_phase[0], hunting_phase[1]);
  auto turn_inputs = [](std::array<float, 6>& in) {
    for (int k = 0; k < 3; ++k) std::swap(in[k], in[3 + k]);
    for (const int b : {0, 3}) {
      in[b + lateral_in] = -in[b + lateral_in];
      in[b + cross_in] = -in[b + cross_in];
    }
  };
  // Both sets are turned, or the next step would interpolate between two labellings and see a
  // motion that never happened.
  turn_inputs(previous_inputs);
  turn_inputs(inputs);
  auto swap_pair = [](std::array<float, 2>& pair, bool negate) {
    std::swap(pair[0], pair[1]);
    if (negate) pair = {-pair[0], -pair[1]};
  };
  swap_pair(vertical_kick, false);
  swap_pair(lateral_kick, true);
  swap_pair(switch_kick, true);
  swap_pair(joint_impulse, false);
  swap_pair(switch_position, true);
  swap_pair(switch_velocity, true);
  swap_pair(switch_amplitude, true);
  swap_pair(switch_duration, false);
  swap_pair(switch_time, false);
  swap_pair(joint_position, false);
  swap_pair(joint_velocity, false);
  output = position;
}

// The seed survives, so the car keeps drawing the same suspension values.
void CarSway::reset() {
  const uint64_t kept = seed;
  *this = CarSway{};
  seed = kept;
}

// Pending kicks and inputs count too, so a car about to be shaken isn't at rest. Speed isn't
// tested; the caller has to do that. A NaN fails the comparison and counts as moving.
bool CarSway::at_rest() const {
  auto quiet = [](const auto& values) {
    return std::all_of(values.begin(), values.end(), [](float x) { return std::fabs(x) < 1e-5f; });
  };
  return quiet(position) && quiet(velocity) && quiet(inputs) && quiet(vertical_kick) && quiet(lateral_kick) &&
         quiet(switch_kick) && quiet(joint_impulse) && quiet(switch_position) && quiet(switch_velocity) &&
         quiet(joint_position) && quiet(joint_velocity);
}

}  // namespace tarvelo::simulation
