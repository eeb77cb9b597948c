// Cars leaving the rails: tipping over in curves and under a falling neighbour, running off at
// the end of the track or under a hard push, sliding to a stop.
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::simulation {
namespace {

constexpr float kDt = 0.05f;

// The share of the weight rises with the lean and reaches 1 at about 1.57, so the two branches
// meet. A mass of 40 leaning 0.785 gives about 200.
float lean_drag(double mass, float lean) {
  return static_cast<float>(mass * 10 * (lean < 1.57f ? lean * 0.637 : 1.0));
}

// A wagon without a buffer force limit (0) takes any push.
bool breaks_under(const formats::WagonDefinition& w, double force) {
  return w.derail_buffer_force > 0 && force > w.derail_buffer_force;
}

}  // namespace

// Starts a tip, state 1, which update_tipping() then carries out. A falling neighbour passes on
// 75% of its lean and 80% of its rate, to the same side; without one the car's own speed and curve
// decide. At speed 20 that is a lean of 0.9 at a rate of about 0.61.
void Train::derail_car(uint64_t i, const Car* cause) {
  if (i >= cars_.size() || cars_[i].derailed) return;
  Car& c = cars_[i];
  c.derailed = 1;
  c.derail_state = 1;
  const float t = cause ? std::fabs(cause->tilt_target) * 0.75f : std::fabs(c.speed) * 0.04f + 0.1f;
  const float lean = std::min(1.8f, t);
  c.tilt_drag = lean_drag(c.mass(), lean);
  const float side = cause ? (cause->tilt_target >= 0 ? 1.0f : -1.0f) : (c.curvature <= 0 ? 1.0f : -1.0f);
  const float rate = cause ? std::fabs(cause->tilt_rate) * 0.8f : std::fabs(c.speed) / 33;
  c.tilt_target = lean * side;
  c.tilt_rate = side * rate;
  event(TrainEventKind::derailed, i);
}

// A derailed car drifts or leans further, a car on the rails either leaves them or has its body
// shifted. The negated test also turns away a force that is no number.
void Train::push_car(uint64_t i, float force, std::array<float, 3> dir, float scale) {
  if (i >= cars_.size() || !(force > 0)) return;
  Car& c = cars_[i];
  const double q = force / c.mass() * scale;
  if (c.derailed) {
    if (c.derail_state == 2 && std::fabs(dir[2]) > 0.7f) {
      const float side = c.slide_drift >= 0 ? 1.0f : -1.0f;
      c.slide_drift = side * std::min(0.8f, static_cast<float>(std::fabs(c.slide_drift) + q * 0.02));
    }
    if (std::fabs(dir[0]) > 0.3f) {
      const float lean = static_cast<float>(std::min(1.8, q * 0.04 + 0.1));
      // A push can deepen a lean but not lessen it.
      if (lean > std::fabs(c.tilt_target)) {
        const float side = dir[0] > 0 ? 1.0f : -1.0f;
        c.tilt_target = lean * side;
        c.tilt_rate = static_cast<float>(std::fabs(q / std::max(1.0f, c.type->width))) * side;
        c.tilt_drag = lean_drag(c.mass(), lean);
      }
    }
    return;
  }
  if (settings_.derailment && breaks_under(*c.type, force)) {
    leave_rails(i);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    c.body_offset[k] = static_cast<float>(std::clamp(c.body_offset[k] + q * dir[k], -0.3, 0.3));
  }
}

// The first pass moves every derailed car on by one step, the second lets tipping cars load their
// neighbours.
void Train::update_tipping() {
  using namespace car_flags;
  for (size_t i = 0; i < cars_.size(); ++i) {
    Car& c = cars_[i];
    if (c.derail_state == 0) continue;
    if (c.tilt_target != 0 && c.tilt != c.tilt_target) {
      // The rate fades from 1.2 times at the start to 0.2 times near the target; without the 0.2
      // the tilt would creep towards it ever more slowly. The outer test keeps a zero target out
      // of the division.
      c.tilt += (std::fabs(c.tilt_target - c.tilt) / std::fabs(c.tilt_target) + 0.2f) * c.tilt_rate * kDt;
      if (std::fabs(c.tilt) >= std::fabs(c.tilt_target)) {
        c.tilt = c.tilt_target;
        c.tilt_rate = 0;
      }
    }
    if (c.derail_state == 2) {
      const float most = std::max(0.3f, std::fabs(c.slide_speed) * 0.2f) * kDt;
      c.slide_offset += std::clamp(c.slide_drift - c.slide_offset, -most, most);
      if (c.slide_speed != 0) {
        c.slide_distance += c.slide_speed * kDt;
        // Each step takes 0.25 off the speed, so a slide at 10 stops after 40 steps; the floor of
        // 0 keeps it from turning back.
        const float left = std::max(0.0f, std::fabs(c.slide_speed) - 0.25f);
        c.slide_speed = c.slide_speed > 0 ? left : -left;
      }
    }
    if (!c.fallen && std::fabs(c.tilt) > 0.8f) {
      c.fallen = 1;
      // Its hoses tear off at both ends with the end valves open, so its pipe vents.
      c.end_flags = static_cast<uint8_t>((c.end_flags & 0x3F) | kPipeFront | kPipeRear);
      if (i > 0) cars_[i - 1].end_flags |= kPipeRear;
      if (i + 1 < cars_.size()) cars_[i + 1].end_flags |= kPipeFront;
    }
  }
  if (!settings_.derailment) return;
  for (size_t i = 0; i < cars_.size(); ++i) {
    if (cars_[i].derail_state != 1) continue;
    // For the first car i - 1 wraps round to a huge value, which the size check below drops.
    for (const size_t j : {i - 1, i + 1}) {
      if (j >= cars_.size() || cars_[j].derailed) continue;
      const Car& c = cars_[i];
      const double load = std::fabs(c.tilt) * 0.637 * std::max(1.0f, c.type->mass);
      if (breaks_under(*cars_[j].type, load)) {
        derail_car(j, &cars_[i]);
      } else if (std::fabs(c.tilt) > 0.9f) {
        // The lower index is the car ahead, so its rear coupling and the other car's front
        // coupling take the damage.
        cars_[std::min(i, j)].coupling_flags |= kDamagedRear;
        cars_[std::max(i, j)].coupling_flags |= kDamagedFront;
      }
    }
  }
}

}  // namespace tarvelo::simulation
