#include "tarvelo/tools/path_driver.h"

#include "tarvelo/simulation/trains/keyboard_controller.h"
#include "tarvelo/simulation/trains/train.h"

#include <algorithm>
#include <cmath>

namespace tarvelo::tools {

namespace {
constexpr float kRelease = 1, kHold = 2, kService = 5, kEmergency = 6;
constexpr float kStandingSpeed = 0.05f;
constexpr double kStopMargin = 8;
}  // namespace

void PathDriver::step(double dt, const simulation::Train& train, const PathTarget& target) {
  const auto cars = train.cars();
  if (!handles || cars.empty()) return;
  simulation::DriverHandles& h = *handles;
  const double v = cars.front().speed;
  double cylinder = 0;
  for (const simulation::TrainCar& car : cars) cylinder = std::max(cylinder, double{car.brake_cylinder});
  const double g = target.stop_distance - kStopMargin;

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
    const double excess = direction * v - aimed_speed;
    if (excess > 2) {
      h.notch = 0;
      brake_target = std::min(brake_target, static_cast<float>(5 - std::clamp(0.15 * excess, 0.4, 1.4)));
    } else if (excess > 0.3) {
      if (h.notch > 0 && timer <= 0) {
        --h.notch;
        timer = 0.3f;
      }
      if (excess < 1) brake_target = 5.0f;
    } else {
      brake_target = 5.0f;
      // Power only while every cylinder is nearly empty, one notch every half second.
      if (excess < -1 && cylinder < 0.3 && h.notch < h.notch_count && timer <= 0) {
        ++h.notch;
        timer = 0.5f;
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
