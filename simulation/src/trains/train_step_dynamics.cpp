// The longitudinal dynamics of a step: resistance and gravity, the balance of each car's own
// forces, and the cars with their couplings in sub-steps with the slack solver.
#include "train_step.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

double sign_of(double x) { return x > 0 ? 1.0 : x < 0 ? -1.0 : 0.0; }

// Rolling resistance from the wagon's five friction values. Content can make the formula
// meaningless (a negative speed raised to a fractional power, negative values): what is not a
// finite force of at least 0 counts as none.
double rolling_resistance(const formats::WagonDefinition& w, double v) {
  const double f1 = w.friction[0], f2 = w.friction[1], f3 = w.friction[2], f4 = w.friction[3],
               f5 = w.friction[4];
  double r = v > f3 ? f1 + std::pow(f3, f2) + f4 * (std::pow(v - f3, f5) + f3)
                    : f1 * (v <= 1 ? 1.0 : std::pow(v, f2));
  if (w.engine && w.engine->max_velocity > 0 && v > w.engine->max_velocity) {
    const double u = w.engine->max_velocity;
    r *= v <= 1.2 * u ? 1 + 9 * (v - u) / (0.2 * u) : 10 + 0.2 * (v - 1.2 * u) * (v - 1.2 * u);
  }
  return std::isfinite(r) && r > 0 ? r : 0.0;
}

}  // namespace

void Train::Step::resistance_and_gravity() {
  for (size_t i = 0; i < cars.size(); ++i) {
    Car& c = cars[i];
    const double v = std::fabs(c.speed);
    double r = rolling_resistance(*c.type, v);
    c.grade_force = c.slope == 0 ? 0.0f : static_cast<float>(-mass[i] * kGravity * std::sin(c.slope));
    if (c.curve_radius > 0) {
      r += 7.0 / c.curve_radius * mass[i];
      if (train.settings_.derailment && !c.derailed &&
          mass[i] * double{c.speed} * c.speed / c.curve_radius > c.type->derail_rail_force) {
        train.derail_car(i, nullptr);
      }
    }
    c.resistance = static_cast<float>(r);
  }
}

bool Train::Step::balance_forces() {
  const size_t n = cars.size();
  hold.assign(n, 0);
  net.assign(n, 0);
  gaps.assign(n > 0 ? n - 1 : 0, 0);
  bool moves = false;
  for (size_t i = 0; i < n; ++i) {
    Car& c = cars[i];
    const double drive = double{c.traction} - c.grade_force;
    double resist = double{c.brake_force} + c.resistance;
    if (c.derail_state == 1 && c.tilt_target != 0) {
      resist += std::fabs(c.tilt / c.tilt_target) * c.tilt_drag;
    } else if (c.derail_state == 2) {
      resist += mass[i] * 5;
    }
    if (resist >= std::fabs(drive)) {
      hold[i] = resist - std::fabs(drive);
    } else if (c.speed > 0) {
      net[i] = drive - resist;
    } else if (c.speed < 0) {
      net[i] = drive + resist;
    } else {
      // A standing car: its resistance opposes the drive.
      net[i] = drive - sign_of(drive) * resist;
    }
    c.acceleration = 0;
    if (std::fabs(c.speed) < 0.000001f) c.speed = 0;
    if (net[i] != 0 || c.speed != 0) moves = true;
  }
  for (size_t i = 0; i + 1 < n; ++i) {
    const double g = gap(i, 0, 0);
    gaps[i] = std::fabs(g) < 0.000001 ? 0.0 : g;
    if (gaps[i] != 0) moves = true;
  }
  return moves;
}

bool Train::Step::stays_held(const double* net_force, const double* holding, size_t n) const {
  for (size_t i = 0; i < n; ++i) {
    if (!(mass[i] > 0) || !(std::fabs(net_force[i]) <= holding[i])) return false;
  }
  return true;
}

void Train::Step::integrate() {
  const size_t n = cars.size();
  const uint32_t steps = train.settings_.coupler_substeps;
  const double h = kStep / steps;
  velocity.resize(n);
  shift.resize(n);
  predicted.resize(gaps.size());
  // Each sub-step starts them from `hold` and `net`; kept per thread, since a train steps
  // twenty times a second and would allocate them at every step.
  thread_local std::vector<double> hold2, net2;
  hold2.resize(n);
  net2.resize(n);
  // A handful of cars: plain loops over plain arrays, without a library call per list.
  double* const v_of = velocity.data();
  double* const s_of = shift.data();
  double* const h2 = hold2.data();
  double* const n2 = net2.data();
  const double* const h0 = hold.data();
  const double* const n0 = net.data();
  for (size_t i = 0; i < gaps.size(); ++i) predicted[i] = 0;
  bool rest_before = true;
  for (size_t i = 0; i < n; ++i) {
    v_of[i] = cars[i].speed;
    s_of[i] = 0;
    cars[i].coupler_force = 0;
    rest_before = rest_before && v_of[i] == 0;
  }
  for (uint32_t sub = 0; sub < steps; ++sub) {
    for (size_t i = 0; i < n; ++i) {
      h2[i] = h0[i];
      n2[i] = n0[i];
    }
    for (size_t i = 0; i + 1 < n; ++i) {
      const double g = gap(i, s_of[i], s_of[i + 1]);
      gaps[i] = g;
      const double f = joints[i].stiffness(g >= 0) * g;
      n2[i] -= f / 2;
      n2[i + 1] += f / 2;
      if (sub == 0) cars[i].coupler_force = static_cast<float>(f);
    }
    // Cars at rest whose own forces their holding takes stay at rest: the divisions below
    // could only say so again (they keep the order of the two sides for a positive mass).
    if (rest_before && stays_held(n2, h2, n)) {
      for (size_t i = 0; i < n; ++i) v_of[i] = 0;
      break;
    }
    bool rest_after = true;
    for (size_t i = 0; i < n; ++i) {
      const double v = v_of[i] + n2[i] / mass[i] * h;
      const double r = h2[i] / mass[i] * h;
      if (std::fabs(v) > r) {
        v_of[i] = v - sign_of(v) * r;
        h2[i] = 0;
        rest_after = false;
      } else {
        h2[i] -= std::fabs(v) / h * mass[i];
        v_of[i] = 0;
      }
    }
    // A sub-step that starts and ends with every car at rest leaves the shifts as they were, so
    // every later one would only repeat it: cars held by their brakes against stretched
    // couplings stand like that for minutes.
    if (rest_before && rest_after) break;
    for (size_t j = 0; j + 1 < n; ++j) {
      if (v_of[j] != v_of[j + 1]) slack(j, h, hold2);
    }
    rest_before = true;
    for (size_t i = 0; i < n; ++i) {
      s_of[i] += h * v_of[i];
      rest_before = rest_before && v_of[i] == 0;
    }
  }
}

void Train::Step::slack(size_t j, double h, std::vector<double>& hold2) {
  const double vf = velocity[j], vr = velocity[j + 1];
  const bool pulling = vf >= vr;
  const bool rear_leads = (vr < 0 && vf >= vr) || (vr >= 0 && vr > vf);
  predicted[j] = gap(j, shift[j], shift[j + 1]);
  for (size_t c = j; c-- > 0;) {
    predicted[c] = gap(c, shift[c] + h * velocity[c], shift[c + 1] + h * velocity[c + 1]);
  }
  double f = (vf - vr) * h;
  const double h2 = h * h;
  // The block of cars behind the current coupling c runs from c + 1 to j + 1.
  double block_mass = mass[j + 1];
  for (size_t c = j;; --c) {
    double held = 0;
    if (!rear_leads) {
      for (size_t k = c + 1; k <= j + 1; ++k) held += hold2[k];
    }
    const double m = mass[c];
    const CouplingJoint& joint = joints[c];
    const double k_spring = joint.stiffness(pulling);
    const double damping = joint.damping(pulling);
    const double free_play = joint.slack();
    double w = predicted[c];
    if (pulling) {
      if (w < 0 && f <= -w) break;  // the slack takes it
      if (w < 0) {
        f += w;
        w = 0;
      }
    } else {
      if (w > 0 && w >= -f) break;
      if (w > 0) {
        f += w;
        w = 0;
      }
    }
    if (f == 0) break;
    double t = -w;
    if (free_play != 0) {
      const double q = damping * f / h;
      const double e = q == 0 ? 1.0 : std::min(1.0, std::fabs(k_spring / q));
      t = e * f / (e + 1);
      if (pulling && t + w > free_play) t = free_play - w;
      if (!pulling && -t - w > free_play) t = -free_play - w;
    }
    const double d = (f - t) * block_mass / (block_mass + m);
    const double g = f - t - d;
    double ic = -m * d / h2;
    double ib = -ic;
    double scale = 1;
    if (rear_leads && hold2[c] != 0) {
      double x;
      if (ic < 0) {
        if (ib <= hold2[c]) {
          x = -d;
          hold2[c] += ic;
        } else {
          x = hold2[c] * -d / ic;
          hold2[c] = 0;
        }
      } else {
        if (ic <= hold2[c]) {
          x = -d;
          hold2[c] -= ic;
        } else {
          x = hold2[c] * d / ic;
          hold2[c] = 0;
        }
      }
      ib = (g - x) * block_mass / h2;
      ic = (x + d) * -m / h2;
    }
    if (!rear_leads && held != 0) {
      double y;
      if (ib < 0) {
        if (-ib > held) {
          y = g * held / ib;
          scale = 0;
        } else {
          scale = ib / held + 1;
          y = -g;
        }
      } else {
        if (ib > held) {
          y = -g * held / ib;
          scale = 0;
        } else {
          scale = 1 - ib / held;
          y = -g;
        }
      }
      ib = (y + g) * block_mass / h2;
      ic = (d - y) * -m / h2;
    }
    for (size_t k = c + 1; k <= j + 1; ++k) {
      velocity[k] += ib / block_mass * h;
      if (!rear_leads) hold2[k] *= scale;
    }
    velocity[c] += ic / m * h;
    predicted[c] = t + w;
    f = -(ic / m * h) * h;
    if (c == 0) break;
    block_mass += m;
  }
}

}  // namespace tarvelo::simulation
