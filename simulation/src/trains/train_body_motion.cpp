// The car bodies on their springs for the viewer: the simple swing, or each body on its own
// sway model.
#include "tarvelo/simulation/trains/car_sway.h"
#include "tarvelo/simulation/trains/train.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace tarvelo::simulation {
namespace {

constexpr double kDt = 0.05;

// A decaying swing would never reach zero by itself. standing_still needs exact zeros before it
// skips a car.
void snap(std::array<float, 3>& values) {
  for (float& v : values) {
    if (std::fabs(v) < 0.001f) v = 0;
  }
}

// A standing car whose body is still: asked of every car at every step, so the seven values are
// told apart from zero by their bits at once (either zero has none but the sign; a NaN has some).
bool standing_still(const TrainCar& c) {
  uint32_t bits = std::bit_cast<uint32_t>(c.speed);
  for (int k = 0; k < 3; ++k)
    bits |= std::bit_cast<uint32_t>(c.body_offset[k]) | std::bit_cast<uint32_t>(c.body_velocity[k]);
  return (bits & 0x7FFFFFFFu) == 0;
}

}  // namespace

void Train::update_body_motion() {
  const State& st = *state_;
  if (settings_.body_motion != 0) {
    for (size_t i = 0; i < cars_.size(); ++i) {
      Car& c = cars_[i];
      if (standing_still(c)) continue;
      const formats::WagonDefinition& w = *c.type;
      const double m = c.mass();
      // The fallbacks grow with mass, so without given figures every car swings alike, at sqrt(30)
      // = 5.5 rad/s whatever its load.
      const double k = w.frame_spring_stiffness > 0 ? w.frame_spring_stiffness : m * 30;
      const double d = w.frame_spring_damping > 0 ? w.frame_spring_damping : m * 1.25;
      const auto& o = w.frame_osc_correction;
      const double v = c.speed;
      // The sine is taken before the phase moves on, so this step is driven by the phase the last
      // one left.
      const double sp = std::sin(c.body_phase);
      c.body_phase = static_cast<float>(
          std::remainder(c.body_phase + v * 0.3 * m * kDt * o[1] / d, 2 * std::numbers::pi));
      const auto& near = st.joint_proximity[i];
      // The first proximity value wins when both are set. The excitation grows with speed, so a
      // standing car gets none.
      double excite = 0;
      if (near[0] != 0) {
        excite = near[0] * -0.001 * (std::fabs(v) / 10.5) * m / 0.0025;
      } else if (near[1] != 0) {
        excite = near[1] * -0.0005 * (std::fabs(v) / 10.5) * m / 0.0025;
      }
      // The drive is a force, hence the division by mass. The offset uses the velocity just
      // updated, so the two lines must keep their order.
      auto spring = [&](int axis, double drive) {
        c.body_velocity[axis] +=
            static_cast<float>((drive - c.body_offset[axis] * k - c.body_velocity[axis] * d) / m * kDt);
        c.body_offset[axis] += static_cast<float>(c.body_velocity[axis] * kDt);
      };
      // The second term is the centrifugal force m v^2 times curvature; it works against the curve
      // whichever way the car runs.
      spring(0, v * 0.008 * m * o[0] * sp - o[0] * m * v * v * c.curvature);
      spring(1, excite * o[2]);
      spring(2, -double{c.acceleration} * m);
      snap(c.body_offset);
      snap(c.body_velocity);
    }
    return;
  }
  for (size_t i = 0; i < cars_.size(); ++i) {
    Car& c = cars_[i];
    CarSway& sway = c.body_model;
    // A derailed car's body is reset at each step and gets no sway until the flag is cleared.
    if (c.derailed) {
      reset_body(c);
      continue;
    }
    // Both tests are needed: a car just starting still has a quiet body, and one just stopped may
    // still be swinging.
    if (c.speed == 0 && sway.at_rest()) continue;
    // Drawn once, on the first step that needs it, and then kept, so the car's suspension stays
    // the same from step to step.
    if (sway.seed == 0) sway.seed = next_sway_seed();
    const double m = c.mass();
    const float o0 = c.bogie_offset[0] > 0 ? c.bogie_offset[0] : 0.35f * c.length();
    const float o1 = c.bogie_offset[1] > 0 ? c.bogie_offset[1] : 0.35f * c.length();
    sway.speed = std::fabs(c.speed);
    // Speed enters twice, so the sign comes from the curvature alone: 20 m/s at 0.001 gives 0.2.
    sway.lateral_acceleration = c.speed * 0.5f * c.speed * c.curvature;
    sway.longitudinal_acceleration = c.acceleration;
    sway.bogie_distance = o0 + o1;
    // The parameters are worked out afresh because they depend on the car's present mass.
    sway.step(suspension_params(*c.type, m, sway.seed), static_cast<float>(kDt));
    // Offsets come from output, which includes the switch and joint oscillators; the velocities
    // below are those of the body modes alone.
    c.body_offset = {sway.output[CarSway::lateral], sway.output[CarSway::bounce],
                     sway.output[CarSway::surge]};
    c.body_velocity = {sway.velocity[CarSway::lateral], sway.velocity[CarSway::bounce],
                       sway.velocity[CarSway::surge]};
    c.body_output = {sway.output[CarSway::roll], sway.output[CarSway::pitch], sway.output[CarSway::yaw]};
  }
}

}  // namespace tarvelo::simulation
