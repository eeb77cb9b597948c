/*
 * Turns one train's plan into an acceleration demand. The limits and the targets already reached
 * first lower the permitted speed; then the target ahead that needs the hardest braking shapes the
 * demand. Speeds are counted along the plan's direction, so the demand is signed back before it
 * goes to the train.
 */
#include "tarvelo/simulation/traffic/traffic_driver.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>

namespace tarvelo::simulation {

void TrafficDriver::control(double dt, Train& train, const TargetPlan& plan) {
  const double a = params_.acceleration;
  const double b = params_.braking();
  const double o = train.cars().empty() ? 0.0 : double{train.cars().front().speed} * plan.direction;

  double m = params_.max_speed;
  if (params_.route_limit > 0) m = std::min(m, double{params_.route_limit});
  if (plan.limit >= 0) m = std::min(m, double{plan.limit});
  if (plan.holding) m = 0;

  bool has_target = false;
  TrainTarget target;
  double urgency = 0;
  for (const TrainTarget& t : plan.targets) {
    if (t.speed < 0 || !(t.speed < m)) continue;
    if (t.distance <= 0) {
      m = t.speed;
      continue;
    }
    // The greatest speed drop per distance wins: at 20, a stop 200 ahead gives 0.1, but slowing to
    // 10 within 50 gives 0.2.
    const double u = (o - t.speed) / t.distance;
    if (!has_target || u > urgency) {
      has_target = true;
      target = t;
      urgency = u;
    }
  }
  // A reached target later in the list may have lowered m to or below the chosen one.
  if (has_target && !(target.speed < m)) has_target = false;

  double t = 0;
  if (o < 0 || b <= 0) {
    t = o < 0 ? 2 * b : 0;
  } else {
    if (o < m) {
      t = o + a * dt > m ? (m - o) / dt : a;
    } else if (o > m) {
      t = o - b * dt < m ? (m - o) / dt : -b;
    }
    if (has_target) {
      const double d = target.speed, e = target.distance;
      const bool train_ahead = target.kind == 1;
      // This is (o² - d²) / 2b: from 20 to a stop at b = 0.5 it is 400, and the zone below is
      // 1600.
      double braking = (o - d) * ((o - d) / 2 + d) / b;
      if (train_ahead && braking > e) braking = ((o - d) / 2 + d) * ((o - d) / 2) / b;
      const double zone = 4 * (o - d) * ((o - d) / 2 + d) / b;
      if (e > zone) {
        if (t > 0) {
          // The acceleration fades out before the braking zone.
          const double s = (t * dt + o) * dt;
          if (s > 0 && s >= e - zone) t = (1 - (s - e + zone) / s) * a;
        }
      } else if (braking >= e) {
        t = -b * (train_ahead ? 4 : 2);
      } else {
        // Grows from a quarter of the braking rate at the zone's edge to the full rate at the
        // braking distance, doubled behind a train.
        t = -((1 - (e - braking) / (zone - braking)) * 0.75 + 0.25) * (train_ahead ? 2 * b : b);
      }
    }
  }
  demand_ = static_cast<float>(t);
  target_speed_ = static_cast<float>(m);

  const double u = a > 0 ? t / a : 0;
  if (o < 0 || u <= 0.1) {
    throttle_ = 0.1f;
  } else {
    const double w = std::max(0.1, double{params_.max_speed});
    const double raw = o >= 0.2 * w ? (0.5 - o / (2.25 * w) + 0.044) * u : (1 - 2.5 * o / w) * u;
    throttle_ = static_cast<float>(std::clamp(raw, 0.1, 1.0));
  }
  train.set_traffic_acceleration(static_cast<float>(t * plan.direction));
}

}  // namespace tarvelo::simulation
