#include "tarvelo/tools/path_driver.h"

#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::tools {

namespace {
constexpr float kRelease = 1, kHold = 2, kService = 5, kEmergency = 6;
constexpr float kStandingSpeed = 0.05f;

constexpr double kAirDelay = 2;  // s before a brake application bites, or a release lets go

// The deceleration that the way ahead asks for at speed u: down to the target's speed 30 m short
// of it, and to a stand g short of the stop point, reckoned from where the air will act.
double needed_deceleration(const PathTarget& target, double u, double g) {
  const double late = u * kAirDelay;
  double need = 0;
  if (target.target_speed >= 0 && u > target.target_speed) {
    const double s = target.target_speed;
    need = (u * u - s * s) / (2 * std::max(target.target_distance - 30 - late, 1.0));
  }
  if (std::isfinite(target.stop_distance) && u > 0)
    need = std::max(need, u * u / (2 * std::max(g - late, 1.0)));
  return need;
}

// Asked only when the driver would take power: most steps have no use for it.
double fullest_cylinder(std::span<const simulation::TrainCar> cars) {
  double cylinder = 0;
  for (const simulation::TrainCar& car : cars) cylinder = std::max(cylinder, double{car.brake_cylinder});
  return cylinder;
}

}  // namespace

void PathDriver::step(double dt, const simulation::Train& train, const PathTarget& target) {
  const auto cars = train.cars();
  if (!handles || cars.empty()) return;
  simulation::DriverHandles& h = *handles;
  const double v = cars.front().speed;
  const double g = target.stop_distance - target.stop_margin;

  double allowed = target.limit_now > 0 ? target.limit_now : 22.0;
  if (target.target_speed >= 0)
    allowed = std::min(allowed, std::sqrt(double{target.target_speed} * target.target_speed +
                                          0.7 * std::max(target.target_distance - 30, 0.0)));
  if (std::isfinite(target.stop_distance)) allowed = std::min(allowed, g > 0 ? std::sqrt(0.7 * g) : 0.0);
  aimed_speed = target.hold     ? 0.0f
                : allowed > 1.5 ? static_cast<float>(allowed - 1)
                : allowed > 0.3 ? static_cast<float>(allowed / 2)
                                : 0.0f;
  standing = std::fabs(v) < kStandingSpeed;
  timer = std::max(timer - static_cast<float>(dt), 0.0f);
  const int32_t direction = target.direction;
  const bool overrun = g < -15 && std::fabs(v) > 3;

  if (aimed_speed < 0.2f || direction * v < -0.3) {
    h.notch = 0;
    if (standing) {
      h.independent = 3.0f;
      brake_target = std::min(brake_target, 4.5f);
    } else {
      const double needed = g > 1 ? v * v / (2 * g) : 1.0;
      brake_target = std::min(brake_target, static_cast<float>(5 - std::clamp(2 * needed + 0.4, 0.4, 1.6)));
      if (overrun) h.valve_position = static_cast<uint8_t>(kEmergency);
    }
  } else {
    if (standing && h.reverser != direction) {
      h.notch = 0;
      h.reverser = direction;
    }
    h.independent = 0.0f;
    const double u = direction * v;
    const double excess = u - aimed_speed;
    const double need = needed_deceleration(target, u, g);
    // The deceleration the present application was set for: a drop of 0.4 atm and 2 atm per m/s^2.
    const double applied = std::max(0.0, (5.0 - brake_target - 0.4) / 2);
    // Brakes go on once the way ahead (a lower limit, a curve, a stop) asks for most of the
    // deceleration the driver plans with, before the train runs over its aimed speed, since the
    // air takes seconds to act; on level running only a clear excess calls for them. The valves
    // cannot ease an application, only release it: that happens when the way asks for much less
    // than was applied (the train would come to a stand short of its point) or once the train is
    // back under its aimed speed with nothing ahead to slow for.
    if (need >= 0.3 || excess > 1) {
      h.notch = 0;
      const double wanted = std::max(need, excess / 5);
      brake_target = std::min(brake_target, static_cast<float>(5 - std::clamp(2 * wanted + 0.4, 0.4, 1.6)));
    } else {
      const bool slowing = need >= 0.1;
      if (excess < -1 || (slowing ? need < 0.6 * applied : excess < -0.3)) brake_target = 5.0f;
      if (excess > 0.3) {
        if (h.notch > 0 && timer <= 0) {
          --h.notch;
          timer = 0.3f;
        }
      } else {
        // Power only while every cylinder is nearly empty, one notch every half second; at a
        // crawl towards the stop point a smaller shortfall will do, or the train would stand
        // metres short of it.
        const double shortfall = std::min(1.0, 0.5 * double{aimed_speed});
        if (excess < -shortfall && h.notch < h.notch_count && timer <= 0 && fullest_cylinder(cars) < 0.3) {
          ++h.notch;
          timer = 0.5f;
        }
      }
    }
  }
  if (h.valve_position == kEmergency && overrun) return;
  if (brake_target >= 4.95f)
    h.valve_position = static_cast<uint8_t>(kRelease);
  else
    h.valve_position = static_cast<uint8_t>(h.equalising > brake_target + 0.02f ? kService : kHold);
}

}  // namespace tarvelo::tools
