#include "tarvelo/viewer/train/drawing/part_poses.h"

#include <cmath>

namespace tarvelo::viewer {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr float kPi = 3.1415927f;
constexpr float kLargestBogieYaw = 0.5f;

// One remainder, never a loop: a huge yaw would take for ever to step down by 2 pi.
float wrap(float a) { return static_cast<float>(std::remainder(static_cast<double>(a), kTwoPi)); }

}  // namespace

float wheel_angle(double distance, float radius, bool flipped) {
  const double r = radius > 0.05f ? radius : 0.5;
  const auto angle = static_cast<float>(std::fmod(distance / r, kTwoPi));
  return flipped ? -angle : angle;
}

float bogie_draw_yaw(float yaw) {
  if (!std::isfinite(yaw)) return 0.0f;
  float a = wrap(yaw);
  if (std::abs(a) > kLargestBogieYaw) a = wrap(a + kPi);
  return std::abs(a) > kLargestBogieYaw ? 0.0f : a;
}

}  // namespace tarvelo::viewer
